# Cross-building the 32-bit Windows DLL with Debian's mingw-w64 toolchain.
# The programs (tests, the example) use its posix-threads variant, with
# std::thread through winpthread; the DLL is compiled and linked by the
# win32-threads variant (CMakeLists.txt, cmake/win32-threads.sh), whose
# runtimes use the system's own primitives and need no winpthread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(RUXELAB_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${RUXELAB_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RUXELAB_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RUXELAB_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${RUXELAB_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump of the toolchain")
set(CMAKE_OBJCOPY ${RUXELAB_MINGW_PREFIX}-objcopy CACHE FILEPATH "objcopy of the toolchain")

# SSE2 as the baseline (every Windows that runs today's fax applications has
# it), so that the DLL runs the vectorised code paths, and SSE for floating
# point. The stack is realigned where SSE needs it (the default of this
# target), since Windows callers keep only 4-byte alignment.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/${RUXELAB_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows programs built here (tests, the example) run on this machine
# through Wine: CMakeLists.txt sets the emulator to cmake/wine-run.sh with a
# Wine prefix of the build tree's own.
