#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds.
#   ./setup.sh run            install what is missing, build, import a sample handset dump twice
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

# The main job on a sample: a small handset dump imported into a scratch library, with its
# progress and summary, then imported again, which copies nothing. The scratch prefix keeps
# the component's registration out of the user's own registry.
sample() {
    local work=build/release/sample tool=build/release/bin/globalfunc
    rm -rf "$work"
    scripts/sample-dump "$work/card"
    export GLOBALFUNC_PREFIX=$PWD/$work/prefix
    echo "== globalfunc import $work/card --into $work/library"
    "$tool" import "$work/card" --into "$work/library"
    echo
    echo "== the same card again: every file is there already"
    "$tool" import "$work/card" --into "$work/library"
    echo
    echo "== the library"
    (cd "$work/library" && find . -type f | sort)
    echo
    echo "== globalfunc info $work/card/Sounds/song.wav"
    "$tool" info "$work/card/Sounds/song.wav"
}

# The Linux target builds with the default preset.
preset_of() { [ "$1" = native ] && echo default || echo "$1"; }

case "${1:-}" in
run)
    mapfile -t native < <(packages native)
    install_packages "${native[@]}"
    build release
    sample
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
