#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds.
#   ./setup.sh run            install what is missing, build, run the globalfunc tool
#   ./setup.sh test           install what is missing, build both targets, run every test
#   ./setup.sh test native    the same for the Linux build alone
#   ./setup.sh test windows   the same for the Windows build alone (its tests run under Wine;
#                             it also builds as Release)
set -euo pipefail
cd "$(dirname "$0")"
JOBS=$(nproc)

usage() {
    sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

packages() { grep -v '^#' "scripts/packages-$1.txt" | grep -v '^$'; }

install_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    # wine32:i386 and the like: the architecture must be known before the package lists are read.
    for package in "${missing[@]}"; do
        [[ $package == *:* ]] || continue
        { dpkg --print-architecture && dpkg --print-foreign-architectures; } |
            grep -qx "${package#*:}" || $sudo dpkg --add-architecture "${package#*:}"
    done
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$JOBS"
}

# The Linux target builds with the default preset.
preset_of() { [ "$1" = native ] && echo default || echo "$1"; }

case "${1:-}" in
run)
    mapfile -t native < <(packages native)
    install_packages "${native[@]}"
    build release
    ./build/release/tools/globalfunc/globalfunc size 1234567
    ;;
test)
    case "${2:-}" in
    "") targets=(native windows) ;;
    native | windows) targets=("$2") ;;
    *) usage ;;
    esac
    wanted=()
    for target in "${targets[@]}"; do
        mapfile -t -O ${#wanted[@]} wanted < <(packages "$target")
    done
    install_packages "${wanted[@]}"
    for target in "${targets[@]}"; do
        build "$(preset_of "$target")"
        ctest --preset "$(preset_of "$target")" -j "$JOBS"
    done
    # The Windows target must also build as Release, where the optimiser warns of more.
    if [[ " ${targets[*]} " == *" windows "* ]]; then
        build windows-release
    fi
    ;;
*)
    usage
    ;;
esac
