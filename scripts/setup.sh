#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12: the Debian packages, the pinned Node.js
# and npm (scripts/node.sh) and the page's packages. Safe to run again: it installs only what is
# missing, and runs `apt-get update` once when it has to install anything.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node.sh

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libbrotli-dev nlohmann-json3-dev libsodium-dev libcurl4-openssl-dev libxml2-dev libnotify-dev libasio-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-16 libclang-rt-16-dev clang-format-16 clang-tidy-16
  xvfb xauth xdotool openbox dbus dbus-x11 python3 python3-xlib python3-dbus python3-gi
  minisign openssl ca-certificates curl libfiu-dev fiu-utils util-linux
  chromium chromium-driver
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) != 0 ]]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing Debian packages: ${missing[*]}. Run ./scripts/setup.sh as root once, or install sudo." >&2
      exit 1
    fi
    sudo="sudo"
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

vp_node_install
vp_node_use

# The page's packages, exactly as the lock file records them, installed again when the lock or the npm
# that installs them changes.
npm_ci() {
  local stamp="$1/node_modules/.vp-installed"
  local want
  want="$(sha256sum "$1/package-lock.json" | cut -d' ' -f1) npm $VP_NPM_VERSION"
  if [[ ! -f $stamp || $(<"$stamp") != "$want" ]]; then
    (cd "$1" && npm ci --no-audit --no-fund)
    echo "$want" >"$stamp"
  fi
}
npm_ci page
if [[ -f tests/e2e/package-lock.json ]]; then npm_ci tests/e2e; fi
