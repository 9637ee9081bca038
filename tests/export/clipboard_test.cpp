// Copying the picture: the host's copy command and Ctrl+C put the drawing on the clipboard, rendered
// anew at the current size, as PNG with its transparency and as a 32-bit DIB over white.
#include "export/clipboard_image.h"
#include "export/export_image.h"
#include "export/export_test_support.h"

#include "viewer/viewer_fixture.h"

#include <cstring>

namespace {

// 40 x 20: opaque red on the left half, half-transparent blue beside it, nothing on the right quarter.
const std::string kDrawing = Svg("40", "20",
                                 "<rect width='20' height='20' fill='#ff0000'/>"
                                 "<rect x='20' width='10' height='20' fill='#0000ff' fill-opacity='0.5'/>");

// What the clipboard holds in one format, or nothing.
std::string ClipboardBytes(UINT format)
{
    std::string bytes;
    if (!OpenClipboard(nullptr))
        return bytes;
    HANDLE data = GetClipboardData(format);
    if (const char* locked = data ? static_cast<const char*>(GlobalLock(data)) : nullptr) {
        bytes.assign(locked, GlobalSize(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

void EmptyTheClipboard()
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

class CopyImageTest : public ViewerFixture {
  protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        EmptyTheClipboard();
    }

    int Copy() { return ListSendCommand(viewer_, lc_copy, 0); }
};

TEST_F(CopyImageTest, PutsPngWithTransparencyAndDibOverWhite)
{
    const std::wstring source = dir_.Write(L"d.svg", kDrawing);
    ASSERT_TRUE(Load(source));
    ApplyZoom(State(), viewer_, 1, 0, 0);
    const int width = State()->bitmapWidth, height = State()->bitmapHeight;
    ASSERT_GT(width, 40);
    ASSERT_EQ(Copy(), LISTPLUGIN_OK);

    // The PNG is the export's picture at the same size, pixel for pixel, alpha included.
    const std::wstring copied = dir_.Write(L"copied.png", ClipboardBytes(RegisterClipboardFormatW(L"PNG")));
    const std::wstring exported = dir_.File(L"exported.png");
    ASSERT_TRUE(ExportImage(source.c_str(), exported.c_str(), width, height, false));
    DecodedImage clip, reference;
    ASSERT_TRUE(DecodeImageFile(copied, &clip));
    ASSERT_TRUE(DecodeImageFile(exported, &reference));
    EXPECT_EQ(clip.width, width);
    EXPECT_EQ(clip.height, height);
    EXPECT_EQ(clip.premultiplied, reference.premultiplied);
    EXPECT_EQ(clip.At(width - 1, 0).a, 0);

    // The DIB: 32 bits, bottom-up, composited over white.
    const std::string dib = ClipboardBytes(CF_DIB);
    ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof(header));
    EXPECT_EQ(header.biBitCount, 32);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(header.biWidth, width);
    EXPECT_EQ(header.biHeight, height);
    ASSERT_EQ(dib.size(), sizeof(header) + static_cast<size_t>(width) * height * 4);
    auto pixel = [&](int x, int y) {
        const size_t at = sizeof(header) + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return RGB(static_cast<uint8_t>(dib[at + 2]), static_cast<uint8_t>(dib[at + 1]), static_cast<uint8_t>(dib[at]));
    };
    EXPECT_EQ(pixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(pixel(width - 1, height - 1), RGB(255, 255, 255));
    const COLORREF blue = pixel(width * 25 / 40, height / 2);
    EXPECT_NEAR(GetRValue(blue), 127, 1);
    EXPECT_EQ(GetBValue(blue), 255);
}

TEST_F(CopyImageTest, CtrlCCopiesAndCIsLeftAlone)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", kDrawing)));
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    SendMessageW(viewer_, WM_KEYDOWN, 'C', 1);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB)) << "C alone copied";
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_EQ(SendMessageW(viewer_, WM_KEYDOWN, 'C', 1), 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatW(L"PNG")));
}

// A failed copy says so to the host and leaves the clipboard as it was.
TEST_F(CopyImageTest, FailuresAreErrorsAndLeaveTheClipboard)
{
    const std::wstring source = dir_.Write(L"d.svg", kDrawing);
    ASSERT_TRUE(Load(dir_.Write(L"bad.svg", "not a drawing")));
    EXPECT_EQ(Copy(), LISTPLUGIN_ERROR) << "without a rendering";
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

    std::wstring name = source;
    ASSERT_EQ(ListLoadNextW(parent_, viewer_, &name[0], 0), LISTPLUGIN_OK);
    {
        ClipboardHolder holder;
        EXPECT_EQ(Copy(), LISTPLUGIN_ERROR) << "with the clipboard held open by another window";
    }
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_EQ(Copy(), LISTPLUGIN_OK) << "once the other window let it go";
    const std::string before = ClipboardBytes(CF_DIB);

    ASSERT_TRUE(DeleteFileW(source.c_str()));
    EXPECT_EQ(Copy(), LISTPLUGIN_ERROR) << "with the file gone since it was rendered";
    EXPECT_EQ(ClipboardBytes(CF_DIB), before);
    EXPECT_EQ(ListSendCommand(parent_, lc_copy, 0), LISTPLUGIN_ERROR) << "on a window that is no viewer";
}

// Decoders that take the clipboard's PNG: its layout as the format has it.
TEST(EncodePngForClipboard, WritesStraightRgba)
{
    // Two premultiplied B, G, R, A pixels: opaque green and half-transparent red.
    const uint8_t pixels[] = {0, 255, 0, 255, 0, 0, 128, 128};
    const std::string png = EncodePngForClipboard(pixels, 2, 1, 8);
    TempDir dir;
    DecodedImage image;
    ASSERT_TRUE(DecodeImageFile(dir.Write(L"p.png", png), &image));
    ASSERT_EQ(image.width, 2);
    const Rgba green = image.At(0, 0), red = image.At(1, 0);
    EXPECT_EQ(green.g, 255);
    EXPECT_EQ(green.a, 255);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.a, 128);
}

} // namespace
