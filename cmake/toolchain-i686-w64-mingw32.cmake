# Cross-compiling for i686 Windows with the posix-thread mingw-w64 toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(LUMETRA_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${LUMETRA_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMETRA_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${LUMETRA_TRIPLET}-windres)
set(CMAKE_OBJDUMP      ${LUMETRA_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${LUMETRA_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# x87 arithmetic keeps excess precision and would fit drawings differently from the
# 64-bit build; SSE2 makes single-precision float behave the same on both targets.
set(CMAKE_C_FLAGS_INIT   "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
