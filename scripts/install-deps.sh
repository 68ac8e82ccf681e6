#!/usr/bin/env bash
# Installs whatever building, running and testing Talvero needs and is missing:
# Debian packages, the front end's npm packages and the ONNX Runtime library.
# Safe to run again: with everything in place it changes nothing.
# Run it as root, or as a user who may use sudo (apt-get then runs via sudo).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FRONTEND="$ROOT/frontend"
ORT_VERSION="1.30.0"
ORT_DIR="$ROOT/third_party/onnxruntime/lib"
ORT_LIB="$ORT_DIR/libonnxruntime.so.1"
NODE_MIN_MAJOR=20
NODE_MIN_MINOR=19

step() { printf '[install-deps] %s\n' "$*"; }
fail() { printf '[install-deps] error: %s\n' "$*" >&2; exit 1; }

# Build and test tools and libraries.
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  nlohmann-json3-dev libcurl4-openssl-dev libicu-dev libbrotli-dev brotli libssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  portaudio19-dev libpulse-dev libkissfft-dev libsecret-1-dev
  libx11-dev libxi-dev libxtst-dev libxcb-xtest0-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  python3-onnx python3-numpy
  xvfb xauth xdotool webkit2gtk-driver chromium openbox xterm xfce4-clipman
  gnome-keyring dbus dbus-bin dbus-daemon dbus-x11
  gstreamer1.0-plugins-good
  pulseaudio pulseaudio-utils libasound2-plugins espeak-ng
  clang-14 libclang-rt-14-dev
)
# clang-14 and libclang-rt-14-dev build the libFuzzer targets (scripts/fuzz.sh).
# dbus-x11 is on nearly every desktop: with it, a client that names no
# session bus starts one for its display (dbus-launch --autolaunch). The tests
# must pass there too, so they run with it.
# Run-time pieces that Debian only recommends; --no-install-recommends below
# would otherwise leave them out:
#   ca-certificates         HTTPS for libcurl and npm
#   libgl1-mesa-dri         software OpenGL for WebKitGTK and Chromium under Xvfb
#   fonts-dejavu-core, fonts-liberation
#                           fonts for the web views and the headless browser
#   fonts-noto-color-emoji  the emoji of the pages' headings
#   librsvg2-common         SVG loader of gdk-pixbuf (GTK's symbolic icons)
#   gstreamer1.0-plugins-base
#                           WebKitGTK's media playback (UI sounds)
#   xfonts-base             the core "fixed" font that Xvfb opens at start
PACKAGES+=(
  ca-certificates libgl1-mesa-dri fonts-dejavu-core fonts-liberation fonts-noto-color-emoji
  librsvg2-common gstreamer1.0-plugins-base xfonts-base
)

if [ "$(id -u)" -eq 0 ]; then
  AS_ROOT=()
elif command -v sudo >/dev/null 2>&1; then
  AS_ROOT=(sudo)
else
  AS_ROOT=()
fi

# --- Debian packages -------------------------------------------------------
declare -A state=()
while read -r name status _; do
  [ "$status" = ii ] && state[$name]=ii
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for pkg in "${PACKAGES[@]}"; do
  [ "${state[$pkg]:-}" = ii ] || missing+=("$pkg")
done

if [ "${#missing[@]}" -eq 0 ]; then
  step "Debian packages: all ${#PACKAGES[@]} present"
else
  if [ "$(id -u)" -ne 0 ] && [ "${#AS_ROOT[@]}" -eq 0 ]; then
    fail "missing Debian packages (${missing[*]}); run as root or install sudo"
  fi
  # Wait for another apt or dpkg run rather than failing on its lock.
  APT=("${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get
       -o DPkg::Lock::Timeout=3600 -o Acquire::Retries=3)
  step "Debian packages: ${#missing[@]} missing (${missing[*]}); apt-get update"
  "${APT[@]}" update -q
  step "Debian packages: installing ${missing[*]}"
  "${APT[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi

# --- Node.js ---------------------------------------------------------------
# Debian 12's own nodejs (18) is too old for the front-end tool chain, so it is
# not installed here; the machine's Node.js (with its bundled npm) is used.
command -v node >/dev/null 2>&1 ||
  fail "Node.js ${NODE_MIN_MAJOR}.${NODE_MIN_MINOR} or later is required and was not found"
command -v npm >/dev/null 2>&1 || fail "npm was not found beside Node.js $(node --version)"
node_version="$(node --version)"
IFS=. read -r node_major node_minor _ <<<"${node_version#v}"
if [ "$node_major" -lt "$NODE_MIN_MAJOR" ] ||
   { [ "$node_major" -eq "$NODE_MIN_MAJOR" ] && [ "$node_minor" -lt "$NODE_MIN_MINOR" ]; }; then
  fail "Node.js ${NODE_MIN_MAJOR}.${NODE_MIN_MINOR} or later is required; found $node_version"
fi
step "Node.js $node_version, npm $(npm --version)"

# --- front-end packages ----------------------------------------------------
stamp="$FRONTEND/node_modules/.install-deps-stamp"
if [ ! -f "$stamp" ] || [ "$FRONTEND/package-lock.json" -nt "$stamp" ] ||
   [ "$FRONTEND/package.json" -nt "$stamp" ]; then
  step "npm packages: npm ci in frontend/"
  (cd "$FRONTEND" && npm ci --no-audit --no-fund)
  touch "$stamp"
else
  step "npm packages: frontend/node_modules is up to date"
fi

# --- ONNX Runtime ----------------------------------------------------------
# Only the shared library is taken out of the onnxruntime-node package; the
# package itself is never installed (its install script downloads from hosts
# outside the npm registry).
if [ -f "$ORT_LIB" ]; then
  step "ONNX Runtime: ${ORT_LIB#"$ROOT"/} present"
else
  step "ONNX Runtime: fetching onnxruntime-node@$ORT_VERSION with npm pack"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --ignore-scripts --silent "onnxruntime-node@$ORT_VERSION" >/dev/null)
  tar -xzf "$tmp/onnxruntime-node-$ORT_VERSION.tgz" -C "$tmp" \
    package/bin/napi-v6/linux/x64/libonnxruntime.so.1
  mkdir -p "$ORT_DIR"
  install -m 0644 "$tmp/package/bin/napi-v6/linux/x64/libonnxruntime.so.1" "$ORT_LIB.part"
  mv -f "$ORT_LIB.part" "$ORT_LIB"
  step "ONNX Runtime: installed ${ORT_LIB#"$ROOT"/}"
fi

step "done"
