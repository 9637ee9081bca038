# Shared set-up for scripts/demo and scripts/test: packages, both builds, the Wine prefix.
# Sourced, not run. Every step is skipped when its result is already there.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Both can be moved, for a second build beside the usual one.
BUILD="${LUMETRA_BUILD_DIR:-$ROOT/build}"
DIST="${LUMETRA_DIST_DIR:-$ROOT/dist}"
BUILD_X64="$BUILD/x64"
BUILD_X86="$BUILD/x86"

APT_PACKAGES=(
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    cmake ninja-build googletest patch
    wine wine64 xvfb xauth fonts-liberation
    python3 python3-pip
    clang libclang-rt-dev
)

log() { printf '== %s\n' "$*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=()
    for package in "${APT_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    # pip may come from elsewhere than Debian (a virtualenv, pyenv); only its absence matters.
    if [ ${#missing[@]} -eq 1 ] && [ "${missing[0]}" = python3-pip ] && python3 -m pip --version >/dev/null 2>&1; then
        missing=()
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        log "installing ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# Configures a build tree if needed and builds it: everything, or only the targets named after
# the toolchain file.
configure_and_build() {
    local dir="$1" toolchain="$2" targets=("${@:3}")
    if [ ! -f "$dir/build.ninja" ]; then
        log "configuring $dir"
        cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMETRA_DIST_DIR="$DIST" \
            -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$toolchain" >/dev/null
    fi
    log "building $dir"
    cmake --build "$dir" ${targets[@]+--target "${targets[@]}"} | grep -v '^\[' || true
    [ "${PIPESTATUS[0]}" -eq 0 ]
}

build_all() {
    configure_and_build "$BUILD_X86" toolchain-i686-w64-mingw32.cmake
    configure_and_build "$BUILD_X64" toolchain-x86_64-w64-mingw32.cmake
}

# Only the two plugin DLLs, without the test programs and the stand-in host.
build_plugins() {
    configure_and_build "$BUILD_X86" toolchain-i686-w64-mingw32.cmake lumetra
    configure_and_build "$BUILD_X64" toolchain-x86_64-w64-mingw32.cmake lumetra
}

# dist/lumetra-<version>.zip from the DLLs in dist/, named after the VERSION file.
# Prints the zip's path.
write_release_zip() {
    python3 "$ROOT/scripts/release_zip.py" --dist "$DIST" --sources "$(lunasvg_sources)"
}

# The unpacked lunasvg sources that the build trees use, as their CMake cache records them.
lunasvg_sources() {
    local sources
    sources="$(sed -n 's/^LUMETRA_LUNASVG_SOURCE_DIR:INTERNAL=//p' "$BUILD_X64/CMakeCache.txt")"
    [ -n "$sources" ] || { log "no lunasvg sources recorded in $BUILD_X64/CMakeCache.txt"; return 1; }
    printf '%s' "$sources"
}

# The prefix lives in the build tree; mscoree and mshtml are disabled so that Wine never
# shows a dialog offering to download Mono or Gecko, which would hang a headless run.
export WINEPREFIX="$BUILD_X64/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

ensure_wineprefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        log "creating the Wine prefix $WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
    # On Windows the renderer finds the system's fonts in C:\Windows\Fonts; a new prefix has
    # none there, and text would never be drawn. Liberation fonts stand in for them.
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    if [ ! -f "$fonts/LiberationSans-Regular.ttf" ]; then
        mkdir -p "$fonts"
        cp /usr/share/fonts/truetype/liberation/Liberation{Sans,Serif,Mono}-*.ttf "$fonts/"
    fi
}

# Runs a command under a virtual X display with one Wine server for all its programs.
# Wine's background processes start with the first program and inherit its output; they are
# started first here, writing nowhere, so that no test's output pipe stays open behind it.
with_display() {
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        wineserver -p
        wine cmd.exe /c exit >/dev/null 2>&1 </dev/null
        "$@"; status=$?
        wineserver -k
        exit $status' with_display "$@"
}

# Unix path to the spelling Wine programs use (drive Z: is the root of this machine).
wine_path() {
    local absolute
    absolute="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
    printf 'Z:%s' "${absolute//\//\\}"
}
