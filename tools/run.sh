#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in a window.
# With no display it runs the demonstration script instead and writes its
# screens as PNG files into out/. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build -j"$(nproc)" crayonwhirligig

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display here; running tools/demo.script and writing its screens into out/"
  rm -f out/*.png out/events.log
  mkdir -p out
  build/crayonwhirligig --script tools/demo.script --log out/events.log "$@"
  ls out
  exit 0
fi
exec build/crayonwhirligig "$@"
