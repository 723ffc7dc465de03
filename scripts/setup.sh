#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12. Safe to run again: it installs only
# what is missing, and runs `apt-get update` once when it has to install anything.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libbrotli-dev nlohmann-json3-dev libsodium-dev libcurl4-openssl-dev libxml2-dev libnotify-dev libasio-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-16 libclang-rt-16-dev clang-format-16 clang-tidy-16
  nodejs npm
  xvfb xauth xdotool dbus dbus-x11 python3 python3-xlib python3-dbus python3-gi
  minisign openssl ca-certificates curl libfiu-dev fiu-utils util-linux
  chromium chromium-driver
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# A node from elsewhere (nvm, a tarball) serves as well as Debian's.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) == 0 ]] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

# The page's packages, exactly as the lock file records them.
if [[ ! -f page/node_modules/.package-lock.json ]] || ! cmp -s page/package-lock.json page/node_modules/.vp-lock-copy; then
  (cd page && npm ci --no-audit --no-fund)
  cp page/package-lock.json page/node_modules/.vp-lock-copy
fi
if [[ -f tests/e2e/package-lock.json ]]; then
  if [[ ! -f tests/e2e/node_modules/.package-lock.json ]] || ! cmp -s tests/e2e/package-lock.json tests/e2e/node_modules/.vp-lock-copy; then
    (cd tests/e2e && npm ci --no-audit --no-fund)
    cp tests/e2e/package-lock.json tests/e2e/node_modules/.vp-lock-copy
  fi
fi
