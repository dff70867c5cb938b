#!/usr/bin/env bash
# A sandbox for whatever starts desktops (each test script, the demo, the
# desktop benchmark), so that it neither leaves anything running nor reads
# or writes the user's files:
#  - a PID namespace of its own: once its command ends, the kernel ends
#    everything started in it, whoever started it (a bus's activation, a
#    desktop's helpers and their kind); ps and /proc show nothing else;
#  - a network namespace of its own, with its loopback only: the abstract
#    sockets X servers listen on (@/tmp/.X11-unix/X0) are per network
#    namespace, so a display number that another sandbox also took can
#    never lead to that sandbox's server, nor TCP to another's port;
#  - a private /tmp (a tmpfs) that holds HOME, the XDG folders, the
#    runtime folder (0700), the X servers' sockets and lock files and every
#    temporary file, and is gone with it; what the command names under the
#    machine's /tmp (its working folder, its arguments) stays there, its
#    top folder below /tmp mounted at its path (it can be emptied, not
#    removed);
#  - a private /run (a tmpfs): the machine's system bus and services (its
#    power and session managers, which a desktop's shutdown button asks)
#    are out of reach, and an empty acpid.socket stands for the ACPI
#    daemon, whose socket Enlightenment looks for, opening an error dialog
#    that takes the focus when there is none;
#  - a private /var/lib/xkb (a tmpfs), where X servers keep the keyboard
#    maps they compile, by display number;
#  - a clean environment: the locale, PATH, TERM, TZ, the sanitizers'
#    options, the run's mark (DESKSLIM_TEST_RUN), LIST_TESTS and the
#    variables SANDBOX_KEEP names, with DESKSLIM_SANDBOX set inside.
# As root, or else as the root of a user namespace of its own. Ends with the
# command's exit code.
#   scripts/sandbox.sh COMMAND [ARG...]   runs COMMAND in a sandbox of its own
#   . scripts/sandbox.sh                  first thing in a script: runs the
#                                         script again in a sandbox of its
#                                         own, unless it runs in one already
set -euo pipefail

# sandbox_init VARIABLE_COUNT NAME=VALUE... COMMAND...: the sandbox's first
# process: makes the private /tmp and the home, then runs COMMAND with only
# those variables, and ends when it ends.
sandbox_init() {
    local count=$1
    shift
    local vars=("${@:1:count}")
    shift "$count"
    local entries=() path entry host
    for path in "$PWD" "$@"; do
        [[ $path == /tmp/?* ]] || continue
        entry=${path#/tmp/}
        entries+=("${entry%%/*}")
    done
    # The machine's /tmp stays reachable through a descriptor, below the
    # private one, for what is bound back.
    ip link set lo up
    exec {host}</tmp
    mount -t tmpfs -o mode=1777,nosuid,nodev sandbox /tmp
    for entry in "${entries[@]}"; do
        [ ! -e "/tmp/$entry" ] && [ -e "/proc/$$/fd/$host/$entry" ] || continue
        if [ -d "/proc/$$/fd/$host/$entry" ]; then mkdir "/tmp/$entry"; else : >"/tmp/$entry"; fi
        mount --no-canonicalize --rbind "/proc/$$/fd/$host/$entry" "/tmp/$entry"
    done
    exec {host}<&-
    mount -t tmpfs -o mode=755,nosuid,nodev sandbox /run
    mkdir -m 1777 /run/lock
    : >/run/acpid.socket
    # X servers write the keyboard map they compile as server-N.xkm there,
    # N the display's number, which every sandbox may pick alike.
    [ ! -d /var/lib/xkb ] || mount -t tmpfs -o mode=755,nosuid,nodev sandbox /var/lib/xkb
    cd "$PWD"
    mkdir -m 0700 /tmp/home /tmp/runtime
    mkdir -p /tmp/home/.config /tmp/home/.cache /tmp/home/.local/share /tmp/home/.local/state
    mkdir -m 1777 /tmp/.X11-unix /tmp/.ICE-unix
    env -i "${vars[@]}" DESKSLIM_SANDBOX=1 HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config \
        XDG_CACHE_HOME=/tmp/home/.cache XDG_DATA_HOME=/tmp/home/.local/share \
        XDG_STATE_HOME=/tmp/home/.local/state XDG_RUNTIME_DIR=/tmp/runtime "$@" <&0 &
    # The first process of a PID namespace ignores the signals it has no
    # handler for: on Ctrl-C or a kill it ends, and the rest with it.
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    wait "$!"
}

# sandbox_exec COMMAND...: replaces this process with COMMAND, run in a
# sandbox of its own.
sandbox_exec() {
    local vars=("USER=$(id -un)" "LOGNAME=$(id -un)") name
    for name in $(compgen -e); do
        case $name in
        PATH | LANG | LANGUAGE | LC_* | TERM | TZ | ASAN_OPTIONS | UBSAN_OPTIONS | LSAN_OPTIONS | \
            DESKSLIM_TEST_RUN | LIST_TESTS) vars+=("$name=${!name}") ;;
        *) [[ " ${SANDBOX_KEEP:-} " != *" $name "* ]] || vars+=("$name=${!name}") ;;
        esac
    done
    local user=()
    [ "$(id -u)" -eq 0 ] || user=(--user --map-root-user)
    exec unshare "${user[@]}" --pid --fork --kill-child --mount-proc --net \
        bash -euo pipefail -c "$(declare -f sandbox_init)"'; sandbox_init "$@"' sandbox \
        "${#vars[@]}" "${vars[@]}" "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    [ $# -gt 0 ] || { echo "usage: scripts/sandbox.sh COMMAND [ARG...]" >&2; exit 2; }
    sandbox_exec "$@"
fi
[ -n "${DESKSLIM_SANDBOX:-}" ] || sandbox_exec "$BASH" "$0" "$@"
