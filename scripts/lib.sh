# Shared by the scripts: the Debian packages a step needs, and starting,
# waiting for and stopping the programs of a desktop (in a sandbox of
# scripts/sandbox.sh, whose end ends whatever is left).

# need_packages PACKAGE...: installs those of the packages that are missing,
# with apt-get when running as root; otherwise names the line to run and fails.
need_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep 'install ok installed' >/dev/null ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages; install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    echo "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Another apt-get (unattended-upgrades, PackageKit) may hold dpkg's
    # lock: wait for it, up to ten minutes.
    apt-get -o DPkg::Lock::Timeout=600 update -qq &&
        apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What the sandbox of a desktop's test needs (scripts/sandbox.sh): unshare
# (util-linux), and ip (iproute2) for its private network's loopback.
SANDBOX_PACKAGES=(util-linux iproute2)

# What a g++ build needs, its tests and benchmarks included.
GCC_PACKAGES=(cmake make pkg-config g++ libgtest-dev libbenchmark-dev libxcb1-dev libxau-dev
    libxcb-randr0-dev libxcb-xinerama0-dev libsystemd-dev libjson-c-dev libwayland-dev)

# The packages every build needs: those, clang and its tools.
BUILD_PACKAGES=("${GCC_PACKAGES[@]}" clang clang-format clang-tidy)

# The sanitizer and libFuzzer runtimes of clang.
SANITIZER_PACKAGES=(libclang-rt-14-dev)

# What checking the Debian packages needs, in a root of their release
# (scripts/check-package): lintian, the manual pages, a compiler and CMake
# for the programs built against the library. The packages themselves are
# built in a root of build-essential and the Build-Depends of
# debian/control (scripts/package).
PACKAGE_PACKAGES=(lintian man-db groff-base desktop-file-utils file dpkg-dev g++ make cmake pkg-config)

# check_packages_listed BUILD_DIR PACKAGE...: fails when the configured and
# built tree in BUILD_DIR uses a header, a library or a pkg-config module
# that comes from a Debian package neither named nor pulled in (as a
# dependency) by the packages given. Headers are read from the compiler's
# dependency files, libraries from the link lines, modules from the
# pkg_check_modules calls CMake recorded (a Makefile build, as the presets
# make, keeps the dependency files beside the objects).
check_packages_listed() {
    local build=$1
    shift
    if [ -z "$(find "$build" -name '*.o.d' -print -quit)" ]; then
        echo "no dependency files in $build: build it with the presets first" >&2
        return 1
    fi
    local files modules module dir
    files=$(
        find "$build" -name '*.o.d' -exec cat {} + | tr ' \\' '\n\n' | sed 's/:$//' | grep '^/'
        find "$build" -name link.txt -exec cat {} + | tr ' ' '\n' | grep -E '^/[^ ]+\.(so|a)(\.[0-9]+)*$'
    )
    modules=$(sed -n 's/^__pkg_config_arguments_[^=]*=//p' "$build/CMakeCache.txt" | tr ';' '\n' |
        grep -vxE 'REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH' |
        sed 's/[<>=].*//' | sort -u)
    for module in $modules; do
        dir=$(pkg-config --variable=pcfiledir "$module") || return 1
        files+=$'\n'"$dir/$module.pc"
    done
    local source
    source=$(realpath "$PWD")
    local used
    used=$(echo "$files" | grep -v '^$' | xargs -r realpath -e 2>/dev/null | sort -u |
        grep -v -e "^$source/" -e "^$(realpath "$build")/" |
        xargs -r dpkg -S 2>&1 | sed 's/: \/.*//' | tr ', ' '\n\n' | sed 's/:.*//' | grep -v '^$' |
        sort -u) || true
    if echo "$used" | grep '^dpkg-query' >&2; then
        echo "files above come from no Debian package" >&2
        return 1
    fi
    local allowed missing
    allowed=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances "$@" | grep -v '^ ' | tr -d '<>' | sort -u)
    missing=$(comm -23 <(echo "$used") <(echo "$allowed"))
    if [ -n "$missing" ]; then
        echo "the build in $build uses packages the scripts do not name:" $missing >&2
        return 1
    fi
}

# on_exit COMMAND: runs COMMAND when the script ends, also on Ctrl-C, a
# hang-up or a kill (SIGTERM), which otherwise end bash without its EXIT trap.
on_exit() {
    # shellcheck disable=SC2064 # the command is fixed now
    trap "$1" EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

# Wayland compositors refuse to run as root: they run as this unprivileged
# user, in a session of its own (user_session); wlroots' ones on their
# headless backend, drawn in software, with no input devices.
SESSION_USER=nobody
SESSION_GROUP=nogroup
WLR_HEADLESS=(WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1)

# user_session NAME DIR: DIR (0755) holds a session of SESSION_USER's: its
# home (DIR/home, with its XDG folders) and runtime folder (DIR/run, 0700),
# both the user's own; the array NAME becomes the command that runs a
# program there, as that user, with those folders, the locale, PATH and the
# run's mark (DESKSLIM_TEST_RUN) alone in its environment.
user_session() {
    local -n userSession=$1
    local dir=$2
    chmod 0755 "$dir"
    mkdir -p "$dir/home/.config" "$dir/home/.cache" "$dir/home/.local/share"
    mkdir -m 0700 "$dir/run"
    chown -R "$SESSION_USER:$SESSION_GROUP" "$dir/home" "$dir/run"
    userSession=(setpriv --reuid="$SESSION_USER" --regid="$SESSION_GROUP" --clear-groups
        env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$dir/home"
        XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache"
        XDG_DATA_HOME="$dir/home/.local/share" XDG_RUNTIME_DIR="$dir/run"
        ${DESKSLIM_TEST_RUN:+DESKSLIM_TEST_RUN=$DESKSLIM_TEST_RUN})
}

# spawn PIDS COMMAND...: starts a program in the background and adds its
# process id to the array named PIDS (and to SPAWNED_PID). COMMAND must be a
# program, or programs that exec the next (setpriv, env): a shell function
# would run in a subshell, whose id is not the program's.
spawn() {
    local -n spawnPids=$1
    shift
    if declare -F "$1" >/dev/null; then
        echo "spawn: $1 is a shell function, not a program" >&2
        return 1
    fi
    # A program left in the background keeps no copy of a test's output.
    if [ -n "${TEST_ERR_FD:-}" ]; then
        "$@" {TEST_ERR_FD}>&- &
    else
        "$@" &
    fi
    SPAWNED_PID=$!
    spawnPids+=("$SPAWNED_PID")
}

# process_gone PID: true once the process has ended: no process has the id,
# or a zombie that nobody has reaped yet.
process_gone() {
    local stat
    # read, not $(<...): under set -e bash ends the script when the file of
    # a process just gone cannot be opened there, whatever follows.
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    [[ ${stat##*) } == Z* ]]
}

# wait_until SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds,
# for at most SECONDS (whole seconds) of wall time however long each try
# takes; fails when the time is up.
wait_until() {
    local end=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000))
    shift
    until "$@"; do
        [ "${EPOCHREALTIME//[!0-9]/}" -lt "$end" ] || return 1
        sleep 0.02
    done
}

# prints TEXT COMMAND...: true when COMMAND prints TEXT (for wait_until).
prints() {
    local text=$1
    shift
    [ "$("$@")" = "$text" ]
}

# stop_pids PID...: ends programs spawn started, the last started first
# (clients before their server): asks each to end (SIGTERM), gives it at
# most 2 s, kills it (SIGKILL) if it is still running, and reaps it. Never
# fails. What is left when a script ends, the end of its sandbox
# (scripts/sandbox.sh) ends; in there an id can only be another of the
# script's own.
stop_pids() {
    local i pid
    for ((i = $#; i > 0; i--)); do
        pid=${!i}
        ! process_gone "$pid" && kill "$pid" 2>/dev/null || continue
        wait_until 2 process_gone "$pid" || kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# stop_some PIDS PID...: stops those processes (stop_pids) and takes them
# out of the array named PIDS, so that no later stop meets their ids again.
stop_some() {
    local -n somePids=$1
    shift
    stop_pids "$@"
    local kept=() pid
    for pid in "${somePids[@]}"; do
        [[ " $* " == *" $pid "* ]] || kept+=("$pid")
    done
    somePids=("${kept[@]}")
}

# foot_any_size: the option that lets a foot window take any size it is
# given, or nothing where foot knows no such option: newer foot (1.21 on
# Debian 13) keeps its window to whole character cells unless told not to,
# Debian 12's 1.13 never does. One word, to be used unquoted.
foot_any_size() {
    if foot --override=resize-by-cells=no --check-config >/dev/null 2>&1; then
        echo --override=resize-by-cells=no
    fi
}

# processes_marked MARK: a line (pid, user, command) for each live process
# whose environment holds MARK (a NAME=VALUE a run exported to all it
# started), but this shell. Read with bash alone, so that nothing the check
# starts itself carries the mark.
processes_marked() {
    local mark=$1 dir pid var marked=()
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] || continue
        while IFS= read -r -d '' var; do
            [ "$var" != "$mark" ] || { marked+=("$pid") && break; }
        done 2>/dev/null <"$dir/environ" || true
    done
    [ ${#marked[@]} -eq 0 ] || ps -o pid=,user=,args= -p "$(IFS=,; echo "${marked[*]}")" || true
}

# Source files that clang-format and clang-tidy keep in shape.
source_files() {
    local dirs=()
    local dir
    for dir in common tool platform tests bench fuzz; do
        [ -d "$dir" ] && dirs+=("$dir")
    done
    find "${dirs[@]}" \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) | sort
}
