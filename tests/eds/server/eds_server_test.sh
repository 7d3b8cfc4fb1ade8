#!/usr/bin/env bash
# The desktop provider against a real Evolution Data Server: a private
# session bus (dbus-run-session) with a temporary HOME and XDG directories
# inside it, the server's registry and address-book factory started on
# demand by the bus, contacts stored by seed_contacts through the client
# library, then the import tests run against them (the library's own, and
# the ruxelab program's when it is built). A server that cannot be started
# fails the test. Every step is bounded in time; the server's
# processes are ended by their ids when the session is over.
#
# Usage: eds_server_test.sh SEED_PROGRAM IMPORT_TEST_PROGRAM...
set -euo pipefail

fail() {
    echo "eds_server_test: FAILED: $*" >&2
    exit 1
}

if [ "${1:-}" = "--inside" ]; then
    # Inside the session: note the server's processes, then seed and import.
    pids_file=$2 seed=$3
    shift 3
    tests=("$@")
    # The process that owns a bus name, or nothing.
    pid_of() {
        timeout 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
            "string:$1" 2>/dev/null | awk '/uint32/ {print $2}' || true
    }
    note_pids() {
        local names
        names=$(timeout 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null |
            grep -o '"[^"]*"' | tr -d '"' | grep -E '^(org\.gnome\.evolution|ca\.desrt\.dconf)' || true)
        for name in $names; do
            pid_of "$name" >>"$pids_file"
        done
    }
    factory=
    on_exit() {
        # A stopped factory would outlive the session: let it go on.
        [ -z "$factory" ] || kill -CONT "$factory" 2>/dev/null || true
        note_pids
    }
    trap on_exit EXIT
    # Under the sanitizers: the helper is not under test and GLib's D-Bus
    # threads in it keep blocks that LeakSanitizer reports, so it runs
    # without leak checking; the import tests (and the program they run)
    # keep it, with full stacks so that the suppressions name only the
    # client library's own losses; the program's stderr is checked, so the
    # list of suppressions used is not printed.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" timeout 60 "$seed" ||
        fail "the server did not start or refused the contacts (seed_contacts exit $?)"
    note_pids
    # An absolute path: the program the tests run works in a directory of
    # its own.
    suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp
    run_import() {
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0" \
            LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
            timeout 120 "$@" --gtest_color=no
    }
    for test in "${tests[@]}"; do
        run_import "$test" --gtest_filter='-StoppedServer*' || fail "${test##*/} failed (exit $?)"
    done
    # Then with the address-book factory stopped (SIGSTOP), which each test
    # itself stops and lets go on; every wait for the server is cut to 2 s.
    factory=$(pid_of org.gnome.evolution.dataserver.AddressBook10)
    [ -n "$factory" ] || fail "the address-book factory is not on the bus"
    for test in "${tests[@]}"; do
        RUXELAB_EDS_TIMEOUT=2 RUXELAB_TEST_EDS_FACTORY_PID=$factory run_import "$test" \
            --gtest_filter='StoppedServer*' || fail "${test##*/}, server stopped, failed (exit $?)"
    done
    exit 0
fi

[ $# -ge 2 ] || fail "usage: eds_server_test.sh SEED_PROGRAM IMPORT_TEST_PROGRAM..."
seed=$1
for server in /usr/libexec/evolution-source-registry /usr/libexec/evolution-addressbook-factory; do
    [ -x "$server" ] || fail "$server is missing: install evolution-data-server (scripts/install-deps.sh)"
done
command -v dbus-run-session >/dev/null || fail "dbus-run-session is missing: install dbus-daemon"

work=$(mktemp -d)
pids_file=$work/server.pids
: >"$pids_file"
end_server() {
    # The server's processes leave when the bus closes; any still there
    # after 10 seconds are ended.
    local pid pids
    pids=$(sort -u "$pids_file")
    echo "eds_server_test: server processes of the session:" $pids
    for pid in $pids; do
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "eds_server_test: ending server process $pid"
            kill -TERM "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap end_server EXIT

mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/home/.cache" "$work/run"
chmod 0700 "$work/run"
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/run
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY

start=$(date +%s%N)
status=0
timeout -k 10 240 dbus-run-session -- bash "$0" --inside "$pids_file" "$@" || status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
echo "eds_server_test: session, server start, seeding and import took ${elapsed} ms"
[ "$status" -eq 0 ] || fail "exit status $status"
echo "eds_server_test: passed"
