# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the POSIX thread model, for
# std::thread and std::mutex). Used by scripts/test-windows:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVORA_WITH_GUI=OFF ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORA_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VORA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must not hand the host's libraries to the target.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${VORA_MINGW_PREFIX}/lib/pkgconfig)

# Tests and build steps run the programs under Wine; Debian keeps its wine64 out of the PATH.
find_program(VORA_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VORA_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORA_WINE64})
endif()

# The programs carry the compiler's run-time libraries, so they run without its DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Windows 7 and later: WSAPoll, inet_pton, the CNG hash functions.
add_compile_definitions(_WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
