#!/usr/bin/env bash
# Installs what the build and the tests need on Debian or Ubuntu, with
# apt-get (through sudo when not root). Installs only what is missing, so a
# second run is quick.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev
  libpng-dev libcli11-dev zlib1g-dev libgif-dev gettext libespeak-ng-dev espeak-ng-data
  help2man po4a man-db desktop-file-utils appstream lintian file
  shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin
  clang clang-format
  xvfb xauth xdotool x11-apps x11-utils x11-xkb-utils imagemagick openbox wmctrl
  emscripten chromium
)
# The browser test's node and npm: Debian's, unless a node of another
# source (with its own npm) is already there, which Debian's would clash with.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
# clang's libFuzzer runtime has a package of its own on newer releases.
optional=(libclang-rt-dev)

# A package removed with its configuration kept still has a status entry,
# so ask for the installed state itself.
installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = "installed" ]
}
# An optional package counts only where the release has it.
optional_missing() {
  for p in "${optional[@]}"; do
    if ! installed "$p" && apt-cache show "$p" >/dev/null 2>&1; then
      echo "$p"
    fi
  done
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
mapfile -t extra < <(optional_missing)
if [ ${#missing[@]} -eq 0 ] && [ ${#extra[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: not root and no sudo; as root, run: apt-get install ${missing[*]} ${extra[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]} ${extra[*]}"
"${sudo[@]}" apt-get update
mapfile -t extra < <(optional_missing)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" "${extra[@]}"
