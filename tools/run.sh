#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in a window.
# With no display it runs the demonstration script instead and writes its
# screens as PNG files into out/. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
# The same optimised build as tools/check.sh, so that running one after the
# other rebuilds nothing.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCW_WITH_SDL=ON \
  -DCW_WITH_TESTS=ON -DCW_WITH_BENCH=ON -DCW_SANITIZE=OFF -DCW_FUZZ=OFF >/dev/null
ninja -C build -j"$(nproc)" crayonwhirligig

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display here; running tools/demo.script and writing its screens into out/"
  rm -f out/*.png out/events.log
  mkdir -p out
  status=0
  build/crayonwhirligig --script tools/demo.script --log out/events.log "$@" || status=$?
  echo "run: the demonstration's screens and event log, in out/:"
  ls out
  exit "$status"
fi
exec build/crayonwhirligig "$@"
