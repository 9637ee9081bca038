/* A plugin built with the wrong calling convention: its exports leave their arguments on the stack
   (cdecl) where the host expects them removed (stdcall). The stand-in host must notice that in
   32-bit code; on x64 there is one convention and nothing to notice. */
#include <windows.h>

__declspec(dllexport) void __cdecl ListGetDetectString(char* detectString, int maxLength)
{
    if (maxLength > 0)
        lstrcpynA(detectString, "EXT=\"SVG\"", maxLength);
}

__declspec(dllexport) HBITMAP __cdecl ListGetPreviewBitmapW(WCHAR* fileName, int width, int height,
                                                            char* contentBuffer, int contentLength)
{
    (void)fileName; (void)width; (void)height; (void)contentBuffer; (void)contentLength;
    return NULL;
}
