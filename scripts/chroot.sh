# Shared by the stages that run in a second Debian release: a root made with
# debootstrap from the Debian mirror this machine's own apt sources name,
# kept in a cache folder between runs and fresh clones, and commands run in
# it inside namespaces of their own. Whatever a command mounts (/proc, /sys,
# /dev, /tmp, /run) exists only in its private mount namespace, and whatever
# it starts ends with its private PID namespace, so nothing stays mounted or
# running after it, not even after a kill.

. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# debootstrap makes the root; unshare, findmnt and flock (util-linux) keep it
# apart; ip (iproute2) brings up the loopback of a private network; git
# names the checkout's files to copy in.
CHROOT_PACKAGES=(debootstrap util-linux iproute2 git)

# Kept between runs and clones: roots/ holds one root per release and
# package list, debs/ the packages they were made of, so that a root made
# again for a changed list downloads only what is new.
CHROOT_CACHE=${DESKSLIM_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/deskslim}

# chroot_mirror: the Debian archive of this machine's apt sources: the first
# URI of an enabled "deb" source whose suites hold this machine's release and
# whose components hold main, read from sources.list.d/*.sources (deb822),
# then from sources.list and sources.list.d/*.list.
chroot_mirror() {
    local release
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$release" ] || { echo "this machine names no Debian release" >&2; return 1; }
    local sources=(/etc/apt/sources.list.d/*.sources) lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
    local mirror
    mirror=$(
        {
            for file in "${sources[@]}"; do
                [ -f "$file" ] && awk -v release="$release" '
                    function take() {
                        if (tolower(f["types"]) ~ /(^| )deb( |$)/ && tolower(f["enabled"]) != "no" &&
                            (" " f["suites"] " ") ~ (" " release " ") && (" " f["components"] " ") ~ / main /) {
                            split(f["uris"], uri, " ")
                            print uri[1]
                        }
                        delete f
                    }
                    /^#/ { next }
                    /^[ \t]*$/ { take(); next }
                    /^[ \t]/ { f[key] = f[key] " " $0; next }
                    {
                        key = tolower(substr($0, 1, index($0, ":") - 1))
                        f[key] = substr($0, index($0, ":") + 1)
                    }
                    END { take() }' "$file"
            done
            for file in "${lists[@]}"; do
                [ -f "$file" ] && awk -v release="$release" '
                    $1 == "deb" {
                        sub(/^deb[ \t]+(\[[^]]*\][ \t]+)?/, "")
                        if ($2 == release && (" " $0 " ") ~ / main /) print $1
                    }' "$file"
            done
        } | tr -d ' \t' | grep -E '^(https?|ftp|file)://[^"'\''\\]+$' | head -n1
    )
    [ -n "$mirror" ] || { echo "no Debian mirror for $release in /etc/apt/sources*" >&2; return 1; }
    echo "${mirror%/}"
}

# chroot_root RELEASE[/PURPOSE] PACKAGE...: sets CHROOT_ROOT to a root of
# that Debian release with the packages installed. Made once, kept under
# $CHROOT_CACHE in a folder named by the release and purpose and a hash of
# them, the package list and the way it is made (chroot_make), so that a
# change to either makes it anew; the roots of that release and purpose it
# replaces are removed, those of other purposes kept. Made in a temporary
# folder and moved in place only when complete, so that an interrupted run
# leaves nothing a later one trusts. Holds a shared lock on it while this
# script runs, so that no other run removes the root in use.
chroot_root() {
    local name=${1/\//-} release=${1%%/*}
    shift
    local roots=$CHROOT_CACHE/roots key
    key=$({ echo "$name"; printf '%s\n' "$@" | sort -u; declare -f chroot_make; } | sha256sum | cut -c1-16)
    mkdir -p "$roots" "$CHROOT_CACHE/debs/$release"
    CHROOT_ROOT=$roots/$name-$key
    exec {CHROOT_LOCK}>"$roots/$name.lock"
    flock -s "$CHROOT_LOCK"
    [ -d "$CHROOT_ROOT" ] && return 0
    # Made under the exclusive lock: a second run waits for the first's root.
    flock -x "$CHROOT_LOCK"
    # Roots of other package lists, and what interrupted runs left (the
    # hash has 16 characters, mktemp's suffix 6).
    local old hash=????????????????
    for old in "$roots/$name-"$hash "$roots/.$name-"$hash.??????; do
        if [ -d "$old" ] && [ "$old" != "$CHROOT_ROOT" ]; then
            chroot_remove "$old" || return 1
        fi
    done
    rm -f "$roots/.$name-"$hash.??????.log
    if [ ! -d "$CHROOT_ROOT" ]; then
        local mirror part
        mirror=$(chroot_mirror) || return 1
        part=$(mktemp -d "$roots/.$name-$key.XXXXXX")
        echo "Making a Debian $release root from $mirror in $CHROOT_ROOT"
        if ! chroot_make "$part" "$release" "$mirror" "$@" >"$part.log" 2>&1; then
            echo "making the $release root failed; the end of its log:" >&2
            tail -n 20 "$part.log" >&2
            rm -f "$part.log"
            chroot_remove "$part"
            return 1
        fi
        rm -f "$part.log"
        sync -f "$part"
        mv "$part" "$CHROOT_ROOT"
    fi
    flock -s "$CHROOT_LOCK"
}

# chroot_make DIR RELEASE MIRROR PACKAGE...: debootstrap's smallest system,
# then the packages, without recommends. dpkg does not make each file
# durable on its own (chroot_root syncs the whole root once), and man-db
# keeps no index: the tests find manual pages by their paths.
chroot_make() {
    local dir=$1 release=$2 mirror=$3
    shift 3
    local debs=$CHROOT_CACHE/debs/$release
    # debootstrap mounts /proc and /sys in the root while it works.
    unshare --mount --propagation private \
        debootstrap --variant=minbase --cache-dir="$debs" "$release" "$dir" "$mirror" || return 1
    chroot_enter "$dir" "" "$debs" sh -c '
        export DEBIAN_FRONTEND=noninteractive
        echo force-unsafe-io >/etc/dpkg/dpkg.cfg.d/unsafe-io
        echo "man-db man-db/auto-update boolean false" | debconf-set-selections
        apt-get -o DPkg::Lock::Timeout=600 update -qq &&
            apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$@" &&
            apt-get -o DPkg::Lock::Timeout=600 autoclean -qq' sh "$@"
}

# chroot_mounts DIR: what this machine has mounted on DIR or inside it,
# one mount point a line; fails when nothing is.
chroot_mounts() {
    local dir
    dir=$(realpath -m "$1")
    # findmnt writes a blank and other such characters as \x20.
    findmnt -rn -o TARGET | while read -r target; do printf '%b\n' "$target"; done |
        awk -v dir="$dir" '$0 == dir || index($0, dir "/") == 1' | grep .
}

# chroot_remove DIR: removes a root, unless anything is mounted inside it:
# never through a bound /dev or /proc, never onto another file system.
chroot_remove() {
    [ -e "$1" ] || return 0
    if chroot_mounts "$1" >&2; then
        echo "not removing $1: the above is mounted inside it" >&2
        return 1
    fi
    rm -rf --one-file-system "$1"
}

# chroot_run ROOT SOURCE COMMAND...: runs the command in the root, as root,
# with a clean environment, in private mount, PID, IPC and network
# namespaces; ends with the command's exit code. With a SOURCE folder (a git
# checkout), its files are copied to /src, the command's working folder;
# with CHROOT_INPUT naming a folder, its files are copied to /input. The
# command's standard output is the way out for what it makes. The root
# itself is left as it is: the command writes to an overlay that is thrown
# away after it.
chroot_run() {
    chroot_enter "$1" "$2" "" "${@:3}"
}

# chroot_enter ROOT SOURCE DEBS COMMAND...: chroot_run, or with a DEBS
# folder, bound at apt's package cache, the way the root is made: with the
# machine's network, writing to the root itself.
chroot_enter() {
    local root=$1 source=$2 debs=$3
    shift 3
    # The overlay's writes, the builds among them, go to a folder in the
    # cache (on disk, not in a /tmp that may be in memory), locked while
    # anything of the run lasts; one that no run holds, left by a run ended
    # by a kill, is removed.
    local runs=$CHROOT_CACHE/runs old
    mkdir -p "$runs"
    for old in "$runs"/*; do
        if [ -n "$(find "$old" -maxdepth 0 -type d -mmin +1 2>/dev/null)" ] &&
            flock -n "$old/lock" true 2>/dev/null; then
            chroot_remove "$old" || return 1
        fi
    done
    local work lock
    work=$(mktemp -d "$runs/XXXXXX")
    exec {lock}>"$work/lock"
    flock -x "$lock"
    if [ -n "$source" ]; then
        (cd "$source" && git ls-files -z -c -o --exclude-standard |
            while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done) >"$work/files"
    fi
    local namespaces=(--mount --propagation private --pid --fork --kill-child --ipc)
    [ -n "$debs" ] || namespaces+=(--net)
    local status=0
    # Should this shell die, unshare gets SIGKILL, and with it (--kill-child)
    # every process of the namespaces. unshare itself waits out Ctrl-C.
    setpriv --pdeathsig KILL unshare "${namespaces[@]}" bash -c "$(declare -f chroot_mount)"'
        set -e
        root=$1 source=$2 debs=$3 work=$4 input=$5
        shift 5
        if [ -z "$debs" ]; then
            mkdir "$work/upper" "$work/work" "$work/merged"
            mount -t overlay overlay -o "lowerdir=$root,upperdir=$work/upper,workdir=$work/work" \
                "$work/merged"
            root=$work/merged
            ip link set lo up
        fi
        chroot_mount "$root"
        [ -z "$debs" ] || mount --bind "$debs" "$root/var/cache/apt/archives"
        if [ -z "$debs" ] && [ -n "$input" ]; then
            mkdir "$root/input"
            cp -R --preserve=mode,timestamps "$input/." "$root/input/"
        fi
        dir=/
        if [ -n "$source" ]; then
            mkdir -p "$root/src"
            tar -C "$source" --null -T "$work/files" -c | tar -C "$root/src" -x
            dir=/src
        fi
        chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root \
            LANG=C.UTF-8 TERM="${TERM:-dumb}" ${http_proxy:+http_proxy=$http_proxy} \
            ${https_proxy:+https_proxy=$https_proxy} ${no_proxy:+no_proxy=$no_proxy} \
            sh -c "cd $dir && exec \"\$@\"" sh "$@" &
        # The first process of a PID namespace ignores signals it has no
        # handler for, so this one stays first and, on Ctrl-C or a kill,
        # ends, and the kernel ends the rest with it.
        trap "exit 130" INT
        trap "exit 143" TERM
        wait "$!"' \
        bash "$root" "$source" "$debs" "$work" "${CHROOT_INPUT:-}" "$@" || status=$?
    chroot_remove "$work" || status=1
    exec {lock}>&-
    return "$status"
}

# chroot_mount ROOT: what programs in the root expect, made in the private
# mount namespace: /proc of the private PID namespace, /sys, a /dev of its
# own with the harmless nodes only (bound from the machine's) and fresh
# pseudo-terminals and shared memory, and empty /tmp and /run.
chroot_mount() {
    local root=$1 node
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount -t tmpfs -o mode=0755,nosuid tmpfs "$root/dev"
    for node in null zero full random urandom tty; do
        touch "$root/dev/$node"
        mount --bind "/dev/$node" "$root/dev/$node"
    done
    mkdir "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
    ln -s pts/ptmx "$root/dev/ptmx"
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
    mkdir -m 1777 "$root/tmp/.X11-unix" "$root/tmp/.ICE-unix"
    mount -t tmpfs -o mode=0755,nosuid,nodev tmpfs "$root/run"
}
