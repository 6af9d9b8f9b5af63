# Cross build for 32-bit Windows with mingw-w64, tests run under Wine:
#   cmake -S . -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
# The -posix compilers are the ones whose C++ runtime has std::mutex and
# std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ORNAMAIL_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ORNAMAIL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORNAMAIL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORNAMAIL_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${ORNAMAIL_MINGW_TRIPLET}-dlltool)
set(CMAKE_NM ${ORNAMAIL_MINGW_TRIPLET}-nm)
set(CMAKE_OBJDUMP ${ORNAMAIL_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${ORNAMAIL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs (and anything else CMake runs for the target) go through
# Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
