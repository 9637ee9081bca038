# What both toolchain files share: the posix-thread mingw-w64 cross-compilers of one target,
# named by LUMETRA_TRIPLET, which the including file sets.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${LUMETRA_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMETRA_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${LUMETRA_TRIPLET}-windres)
set(CMAKE_OBJDUMP      ${LUMETRA_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${LUMETRA_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
