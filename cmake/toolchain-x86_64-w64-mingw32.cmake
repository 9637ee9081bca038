# Cross-compiling for x86_64 Windows with the posix-thread mingw-w64 toolchain.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LUMETRA_TRIPLET x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake")
