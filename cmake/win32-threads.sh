#!/bin/sh
# Compiler launcher of the DLL's objects and link: runs the toolchain's
# driver of the win32 thread model in place of the posix one it is given, so
# that the DLL's C and C++ runtimes use the system's own primitives and no
# winpthread is linked in.
driver=$1
shift
case $driver in
  *-posix) driver=${driver%-posix}-win32 ;;
esac
exec "$driver" "$@"
