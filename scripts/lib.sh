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
    cmake ninja-build googletest patch git
    wine wine64 xvfb xauth fonts-liberation debootstrap
    python3 python3-pip
    clang libclang-rt-dev
    libz-mingw-w64-dev zlib1g-dev
    cups printer-driver-cups-pdf poppler-utils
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

# Configures a lane's build tree if needed and builds it: everything, or only the targets named
# after the lane.
build_lane() {
    local lane="$1" toolchain
    toolchain="$(lane_toolchain "$lane")" || return
    configure_and_build "$(lane_build "$lane")" "$toolchain" "${@:2}"
}

build_all() {
    build_lane x86
    build_lane x64
}

# Only the two plugin DLLs, without the test programs and the stand-in host.
build_plugins() {
    build_lane x86 lumetra
    build_lane x64 lumetra
}

# dist/lumetra-<version>.zip from the DLLs in dist/, named after the VERSION file.
# Prints the zip's path.
write_release_zip() {
    python3 "$ROOT/scripts/release_zip.py" --dist "$DIST" --sources "$(lunasvg_sources)" --harfbuzz "$(harfbuzz_sources)"
}

# The unpacked HarfBuzz sources that the build trees use, as their CMake cache records them.
harfbuzz_sources() {
    local sources
    sources="$(sed -n 's/^LUMETRA_HARFBUZZ_SOURCE_DIR:INTERNAL=//p' "$BUILD_X64/CMakeCache.txt")"
    [ -n "$sources" ] || { log "no HarfBuzz sources recorded in $BUILD_X64/CMakeCache.txt"; return 1; }
    printf '%s' "$sources"
}

# The unpacked lunasvg sources that the build trees use, as their CMake cache records them.
lunasvg_sources() {
    local sources
    sources="$(sed -n 's/^LUMETRA_LUNASVG_SOURCE_DIR:INTERNAL=//p' "$BUILD_X64/CMakeCache.txt")"
    [ -n "$sources" ] || { log "no lunasvg sources recorded in $BUILD_X64/CMakeCache.txt"; return 1; }
    printf '%s' "$sources"
}

# The build tree of a lane: x64 or x86.
lane_build() {
    case "$1" in
    x64) printf '%s' "$BUILD_X64" ;;
    x86) printf '%s' "$BUILD_X86" ;;
    *) log "no lane $1: x64 or x86"; return 2 ;;
    esac
}

# The toolchain file (in cmake/) that a lane is built with.
lane_toolchain() {
    case "$1" in
    x64) printf '%s' toolchain-x86_64-w64-mingw32.cmake ;;
    x86) printf '%s' toolchain-i686-w64-mingw32.cmake ;;
    *) log "no lane $1: x64 or x86"; return 2 ;;
    esac
}

# The lane's plugin, stand-in host and benchmark program in dist/.
lane_plugin() { [ "$1" = x86 ] && printf '%s' "$DIST/lumetra.wlx" || printf '%s' "$DIST/lumetra.wlx64"; }
lane_host() { [ "$1" = x86 ] && printf '%s' "$DIST/lumetra-host32.exe" || printf '%s' "$DIST/lumetra-host.exe"; }
lane_bench() { [ "$1" = x86 ] && printf '%s' "$DIST/lumetra-bench32.exe" || printf '%s' "$DIST/lumetra-bench.exe"; }

# Lanes that with_display starts Wine for; a script that needs one lane only says so.
LUMETRA_LANES="${LUMETRA_LANES:-x64 x86}"

# For scripts whose first argument may name a lane: x64, x86 or both. Sets LUMETRA_LANES and
# LANE_ARGUMENTS, how many arguments it took (0 or 1). Not in a subshell: it sets the caller's.
take_lane_argument() {
    LANE_ARGUMENTS=0
    case "${1:-}" in
    x64 | x86) LUMETRA_LANES="$1"; LANE_ARGUMENTS=1 ;;
    both) LUMETRA_LANES="x64 x86"; LANE_ARGUMENTS=1 ;;
    esac
}

# How every Python runner takes a lane (scripts/lanes.py): appends its name, wine-run, stand-in host
# and plugin as options to the array LANE_ARGS, which a runner of several lanes collects once a lane.
lane_arguments() {
    LANE_ARGS+=(--lane "$1" --runner "$(lane_build "$1")/wine-run" --host "$(lane_host "$1")"
                --plugin "$(lane_plugin "$1")")
}

# Each lane's prefix lives in its build tree and is reached through the tree's wine-run, which sets
# Wine's environment (the prefix, and mscoree and mshtml disabled so that Wine never shows a dialog
# offering to download Mono or Gecko, which would hang a headless run): the 64-bit lane runs under
# the system's Wine, the 32-bit lane under Wine 10 (scripts/wine10), set up here on first use.
ensure_wineprefix() {
    local lane build
    for lane in ${1:-$LUMETRA_LANES}; do
        build="$(lane_build "$lane")"
        [ "$lane" = x86 ] && "$ROOT/scripts/wine10" setup
        if [ ! -f "$build/wineprefix/system.reg" ]; then
            log "creating the Wine prefix $build/wineprefix"
            "$build/wine-run" wineboot -i >/dev/null 2>&1
            "$build/wine-run" wineserver -w
        fi
        # On Windows the renderer finds the system's fonts in C:\Windows\Fonts; a new prefix has
        # none there, and text would never be drawn. Liberation fonts stand in for them.
        local fonts="$build/wineprefix/drive_c/windows/Fonts"
        if [ ! -f "$fonts/LiberationSans-Regular.ttf" ]; then
            mkdir -p "$fonts"
            cp /usr/share/fonts/truetype/liberation/Liberation{Sans,Serif,Mono}-*.ttf "$fonts/"
        fi
    done
}

# A prefix of the lane set to another DPI (LogPixels), made from its own (scripts/wine_prefix.py);
# the tests use the same.
ensure_dpi_prefix() {
    local lane="$1" dpi="$2" build prefix
    build="$(lane_build "$lane")"
    prefix="$build/wineprefix-dpi$dpi"
    [ -f "$prefix/system.reg" ] && return 0
    log "making the Wine prefix $prefix at $dpi DPI"
    python3 "$ROOT/scripts/wine_prefix.py" derive "$build/wine-run" "$build/wineprefix" "$prefix" -- \
        reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
}

# Runs a command under a virtual X display with one Wine server a lane for all its programs.
# Wine's background processes start with the first program and inherit its output; they are
# started first here, writing nowhere, so that no test's output pipe stays open behind it. With
# both lanes the 32-bit one gets a display of its own (LUMETRA_X86_DISPLAY, which its wine-run
# uses): two versions of Wine on one display disturb each other's windows.
with_display() {
    local runners=() lane
    for lane in $LUMETRA_LANES; do
        runners+=("$(lane_build "$lane")/wine-run")
    done
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        count="$1" both="$2"
        shift 2
        runners=("${@:1:$count}")
        shift "$count"
        second=
        if [ "$both" = yes ]; then
            number=100
            while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
            Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
            second=$!
            for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.05; done
            export LUMETRA_X86_DISPLAY=":$number"
        fi
        for runner in "${runners[@]}"; do
            "$runner" wineserver -p
            "$runner" cmd.exe /c exit >/dev/null 2>&1 </dev/null
        done
        "$@"; status=$?
        for runner in "${runners[@]}"; do
            "$runner" wineserver -k
        done
        [ -z "$second" ] || kill "$second"
        exit $status' with_display "${#runners[@]}" "$([ ${#runners[@]} -gt 1 ] && echo yes || echo no)" \
        "${runners[@]}" "$@"
}

# Unix path to the spelling Wine programs use (drive Z: is the root of this machine).
wine_path() {
    local absolute
    absolute="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
    printf 'Z:%s' "${absolute//\//\\}"
}
