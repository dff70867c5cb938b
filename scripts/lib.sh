# Shared by the scripts: installs the Debian packages a step needs.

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
    apt-get update -qq &&
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The packages every build needs.
BUILD_PACKAGES=(cmake make pkg-config g++ clang clang-format clang-tidy libgtest-dev libbenchmark-dev
    libxcb1-dev libxau-dev libxcb-randr0-dev libxcb-xinerama0-dev)

# The sanitizer and libFuzzer runtimes of clang.
SANITIZER_PACKAGES=(libclang-rt-14-dev)

# What packaging and its checks need.
PACKAGE_PACKAGES=(dpkg-dev lintian desktop-file-utils man-db groff-base)

# Source files that clang-format and clang-tidy keep in shape.
source_files() {
    local dirs=()
    local dir
    for dir in common tool platform tests bench fuzz; do
        [ -d "$dir" ] && dirs+=("$dir")
    done
    find "${dirs[@]}" \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) | sort
}
