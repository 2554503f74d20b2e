# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DHUSHTAIL_BUILD_GUI=OFF -DHUSHTAIL_GTEST_SOURCE_DIR=/usr/src/googletest
# The posix-threads compilers are the ones whose libstdc++ has std::thread and friends.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HUSHTAIL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HUSHTAIL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HUSHTAIL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${HUSHTAIL_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW sysroot only, never from the build machine's
# /usr: its glibc headers would be taken for the target's. Programs are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${HUSHTAIL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in, the C++ runtime and winpthread too, so that the .exe files run on a
# bare Windows (or under Wine) without any MinGW DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# With Wine installed, ctest and test discovery run the .exe files through it.
find_program(HUSHTAIL_WINE NAMES wine wine64)
if(HUSHTAIL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${HUSHTAIL_WINE})
endif()
