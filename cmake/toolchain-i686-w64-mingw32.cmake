# Cross-compiling for i686 Windows with the posix-thread mingw-w64 toolchain.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMETRA_TRIPLET i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake")

# x87 arithmetic keeps excess precision and would fit drawings differently from the
# 64-bit build; SSE2 makes single-precision float behave the same on both targets.
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
