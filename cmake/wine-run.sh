#!/usr/bin/env bash
# Runs a Windows program under Wine in a private, headless prefix:
#   wine-run.sh PREFIX PROGRAM [ARG...]
# The prefix is made on first use (under a lock, so that programs started
# together make it once) and kept for every later run. Programs see
# RUXELAB_WINE_PREFIX, so that a test can register things in its own prefix.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEARCH=win32
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export RUXELAB_WINE_PREFIX=$prefix
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/.ruxelab-ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -f "$prefix/.ruxelab-ready" ]; then
        rm -rf "$prefix"
        wineboot -i >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.ruxelab-ready"
    fi
    flock -u 9
    exec 9>&-
fi
exec wine "$@"
