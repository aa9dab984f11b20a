#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly) into build-web/: the page, its script, its wasm
# and its data. On a fresh Debian 12 machine it installs what is missing (emscripten, the asset
# tools), builds SDL2, SDL2_ttf (with FreeType), SDL2_image and SDL2_mixer for the web from
# Debian's own source packages (kept in build-web/deps, built once), renders the assets for the
# web, then the game. A native `zephyrkin --host` started from a build beside build-web/ serves it.
#
#   bash tools/web_build.sh            # everything that is out of date
#   ZK_WEB_JOBS=2 bash tools/web_build.sh
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${ZK_WEB_OUT:-$ROOT/build-web}"
DEPS="$OUT/deps"
PREFIX="$DEPS/prefix"
JOBS="${ZK_WEB_JOBS:-$(nproc)}"
[ "$JOBS" -gt 6 ] && JOBS=6
mkdir -p "$OUT" "$DEPS/src" "$PREFIX"
T0=$(date +%s)

# --- Debian packages --------------------------------------------------------------------------
PACKAGES=(emscripten nodejs cmake ninja-build pkg-config dpkg-dev librsvg2-bin fluidsynth
  timgm6mb-soundfont vorbis-tools python3-fonttools fonts-wqy-microhei nlohmann-json3-dev
  libfmt-dev libstb-dev gzip)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web_build: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# apt-get source needs deb-src entries. Only for the archive apt already uses: each deb entry of
# the machine's own sources, the same address, suites and components, as deb-src.
add_source_entries() {
  if apt-get source --print-uris -qq libsdl2 >/dev/null 2>&1; then return; fi
  local list=/etc/apt/sources.list.d/zephyrkin-web-src
  echo "web_build: adding deb-src entries beside the machine's deb entries"
  local tmp
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas: the same entries, as deb-src.
    grep -qE '^Types:.*\bdeb\b' "$f" || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >> "$tmp"
    echo >> "$tmp"
  done
  if [ -s "$tmp" ]; then $SUDO cp "$tmp" "$list.sources"; fi
  : > "$tmp"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    grep -E '^[[:space:]]*deb[[:space:]]' "$f" | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >> "$tmp" || true
  done
  if [ -s "$tmp" ]; then $SUDO cp "$tmp" "$list.list"; fi
  rm -f "$tmp"
  $SUDO apt-get update -qq
}

# --- SDL libraries for the web, from Debian's source packages ---------------------------------
fetch_source() {  # source package name -> unpacked directory (echoed)
  local pkg="$1"
  local dir
  dir=$(find "$DEPS/src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -1)
  if [ -z "$dir" ]; then
    add_source_entries
    mkdir -p "$DEPS/src"
    echo "web_build: fetching the source of $pkg" >&2
    (cd "$DEPS/src" && apt-get source -qq --download-only "$pkg" >/dev/null 2>&1 &&
      dpkg-source -x --no-check "$pkg"_*.dsc >/dev/null)
    dir=$(find "$DEPS/src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -1)
  fi
  echo "$dir"
}

# Builds one library with emscripten's CMake wrapper into $PREFIX, once (a stamp keeps it).
build_dep() {
  local pkg="$1"; shift
  local stamp="$PREFIX/.$pkg.stamp"
  [ -f "$stamp" ] && return
  local src
  src=$(fetch_source "$pkg")
  echo "web_build: building $pkg for the web"
  rm -rf "$DEPS/build-$pkg"
  emcmake cmake -S "$src" -B "$DEPS/build-$pkg" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="-O2" "$@" >"$DEPS/build-$pkg.log" 2>&1 ||
    { tail -30 "$DEPS/build-$pkg.log"; exit 1; }
  cmake --build "$DEPS/build-$pkg" -j "$JOBS" >>"$DEPS/build-$pkg.log" 2>&1 &&
    cmake --install "$DEPS/build-$pkg" >>"$DEPS/build-$pkg.log" 2>&1 ||
    { tail -30 "$DEPS/build-$pkg.log"; exit 1; }
  touch "$stamp"
}

build_deps() {
  # SDL itself: no threads (they need cross-origin isolation), no dynamic loading.
  build_dep libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
    -DSDL_THREADS=OFF
  build_dep freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  build_dep libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF
  # Pictures are PNG only (the SVGs are rasterised beforehand), read by the stb code it carries.
  build_dep libsdl2-image -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
    -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF \
    -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF \
    -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF \
    -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_PNG=ON
  # Sound: WAV effects and OGG music (stb_vorbis, carried in the source); MIDI is rendered ahead.
  build_dep libsdl2-mixer -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
}

# Newer npm/node builds do not carry the modules emscripten's optimiser loads; Debian's do.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
TD=$(date +%s)
build_deps
echo "web_build: SDL libraries ready in $PREFIX ($(( $(date +%s) - TD )) s)"
if [ "${1:-}" = "--deps-only" ]; then exit 0; fi

# --- Assets for the web -----------------------------------------------------------------------
TA=$(date +%s)
/usr/bin/python3 "$ROOT/tools/web_assets.py" "$ROOT" "$OUT/asset" "$JOBS"
echo "web_build: assets ready ($(( $(date +%s) - TA )) s)"

# --- The game ---------------------------------------------------------------------------------
TG=$(date +%s)
emcmake cmake -S "$ROOT" -B "$OUT/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZK_WEB_PREFIX="$PREFIX" -DZK_WEB_ASSETS="$OUT/asset" >"$OUT/game-configure.log" 2>&1 ||
  { tail -30 "$OUT/game-configure.log"; exit 1; }
cmake --build "$OUT/game" -j "$JOBS" --target zephyrkin
echo "web_build: game built ($(( $(date +%s) - TG )) s)"

# The site: the page, its script, the game's script, wasm and data, and the manifest a host
# serves them by (name, type, size).
SITE="$OUT/site"
mkdir -p "$SITE"
cp "$ROOT/web/index.html" "$ROOT/web/zephyrkin_page.js" "$SITE/"
cp "$OUT/game/zephyrkin.js" "$OUT/game/zephyrkin.wasm" "$OUT/game/zephyrkin.data" "$SITE/"
(cd "$SITE" && for f in index.html zephyrkin_page.js zephyrkin.js zephyrkin.wasm zephyrkin.data; do
   gzip -9 -k -f -n "$f"
 done)
(cd "$SITE" && {
  echo "# The files a host serves to browsers: name, size; nothing else is served."
  for f in index.html zephyrkin_page.js zephyrkin.js zephyrkin.wasm zephyrkin.data; do
    echo "$f $(stat -c %s "$f")"
  done
} > web_manifest.txt)
echo "web_build: site ready in $SITE ($(( $(date +%s) - T0 )) s in all)"
ls -l "$SITE"
