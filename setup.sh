#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds.
#   ./setup.sh run    install what is missing, build, run the globalfunc tool
#   ./setup.sh test   install what is missing, build both targets, run every test
set -euo pipefail
cd "$(dirname "$0")"
JOBS=$(nproc)

packages() { grep -v '^#' "scripts/packages-$1.txt" | grep -v '^$'; }

install_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$JOBS"
}

case "${1:-}" in
run)
    mapfile -t native < <(packages native)
    install_packages "${native[@]}"
    build release
    ./build/release/tools/globalfunc/globalfunc size 1234567
    ;;
test)
    mapfile -t native < <(packages native)
    mapfile -t windows < <(packages windows)
    install_packages "${native[@]}" "${windows[@]}"
    build default
    ctest --preset default -j "$JOBS"
    build windows
    ;;
*)
    sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
