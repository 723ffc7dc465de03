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
  desktop-file-utils libglib2.0-bin
  minisign openssl ca-certificates curl libfiu-dev fiu-utils util-linux
  chromium chromium-driver
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# A freshly installed system's automatic upgrades hold apt's and dpkg's locks for minutes: wait for them,
# up to 15 minutes all told, instead of failing.
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock)
apt_deadline=$((SECONDS + 900))

# The processes that hold one of those locks, as "PID (NAME)" lines. apt and dpkg take fcntl locks, which
# /proc/locks lists by device and inode; reading it needs no root and takes no lock.
apt_lock_holders() {
  [[ -r /proc/locks ]] || return 0
  local f ids="" major minor inode
  for f in "${apt_locks[@]}"; do
    if [[ -e $f ]]; then
      read -r major minor inode < <(stat -c '%Hd %Ld %i' "$f")
      ids+="$(printf '%02x:%02x' "$major" "$minor"):$inode "
    fi
  done
  # A waiter's line ("->") holds nothing.
  awk -v ids="$ids" 'BEGIN { split(ids, a, " "); for (i in a) want[a[i]] = 1 }
    $2 != "->" && ($6 in want) { print $5 }' /proc/locks | sort -u | while read -r pid; do
    echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo "?"))"
  done
}

apt_wait_for_locks() {
  local holders
  holders=$(apt_lock_holders)
  [[ -n $holders ]] || return 0
  echo "Waiting for another package manager, perhaps the automatic upgrades, to finish (it holds apt's lock:" \
    "process ${holders//$'\n'/, process }); up to $(((apt_deadline - SECONDS + 59) / 60)) min."
  while [[ -n $holders ]] && ((SECONDS < apt_deadline)); do
    sleep 2
    holders=$(apt_lock_holders)
  done
  if [[ -z $holders ]]; then echo "The other package manager has finished."; fi
}

# apt-get once the locks are free. apt itself waits for dpkg's lock when another takes it meanwhile, but
# `apt-get update` does not wait for the lists' lock: it runs again when it failed while a lock was held.
apt_get() {
  local status
  while true; do
    apt_wait_for_locks
    status=0
    $sudo env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=$((apt_deadline > SECONDS ? apt_deadline - SECONDS : 0)) "$@" || status=$?
    if ((status == 0)) || [[ -z $(apt_lock_holders) ]] || ((SECONDS >= apt_deadline)); then
      return "$status"
    fi
  done
}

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
  apt_get update
  apt_get install -y "${missing[@]}"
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
