#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every
# test: the normal build, the sanitizer build, the fuzzers for a short run,
# and the end-to-end test in a real window.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

tools/install-deps.sh

echo "== format"
# The sources as git knows them; without a work tree git can read (a copy
# from a tarball, a checkout owned by another user) every source outside
# the build folders.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.hpp'
  else
    find . \( -path './build*' -o -path ./out -o -path ./.git \) -prune -o \
      -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0
  fi
}
sources | xargs -0 --no-run-if-empty clang-format --dry-run -Werror

echo "== build and test (Release, as tools/run.sh and the package build it)"
# Every option is given, so a build folder configured otherwise before (no
# window, no tests) is set back rather than silently checking less.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCW_WITH_SDL=ON \
  -DCW_WITH_TESTS=ON -DCW_WITH_BENCH=ON -DCW_SANITIZE=OFF -DCW_FUZZ=OFF >/dev/null
ninja -C build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"

echo "== saves of many programs at once and a few hundred power cuts in a save"
# The same tests as in ctest, with many more rounds.
CW_SAVE_ROUNDS=300 build/cw_tests --gtest_filter='SavesTogether.*' --gtest_brief=1

echo "== build and test (address and undefined-behaviour sanitizers)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCW_SANITIZE=ON \
  -DCW_WITH_SDL=ON -DCW_WITH_TESTS=ON -DCW_WITH_BENCH=OFF -DCW_FUZZ=OFF >/dev/null
ninja -C build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs"

echo "== fuzzers"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCW_FUZZ=ON -DCW_WITH_TESTS=OFF -DCW_WITH_BENCH=OFF \
  -DCW_WITH_SDL=OFF -DCW_SANITIZE=OFF >/dev/null
ninja -C build-fuzz -j"$jobs"
shopt -s nullglob
for fuzzer in build-fuzz/fuzz_*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  # New inputs go to a scratch corpus; a committed seed corpus is only read.
  corpus=("build-fuzz/corpus-$name")
  mkdir -p "${corpus[0]}"
  [ -d "fuzz/corpus/$name" ] && corpus+=("fuzz/corpus/$name")
  echo "-- $name"
  # The fuzzers that run the whole program take milliseconds a run: a
  # minute at most each.
  if ! "$fuzzer" -runs=20000 -max_total_time=60 -seed=1 "${corpus[@]}" >"build-fuzz/$name.log" 2>&1; then
    cat "build-fuzz/$name.log"
    echo "check: $name failed"
    exit 1
  fi
  tail -n 1 "build-fuzz/$name.log"
done

if [ -x tests/e2e/run.sh ] || [ -f tests/e2e/run.sh ]; then
  echo "== end-to-end test in a window"
  bash tests/e2e/run.sh
  echo "== printing in a window with a print server that never answers"
  bash tests/e2e/print_wait.sh
  echo "== full screen kept and the keyboard grabbed, under a window manager"
  bash tests/e2e/fullscreen_kept.sh
  echo "== typing in a window on a German and a French keyboard"
  bash tests/e2e/keyboards.sh
fi

echo "== Debian package: built, listed, unpacked and run, lintian"
bash tests/package/run.sh

echo "== the browser build and its test in headless Chromium"
bash tests/web/run.sh

echo "== all checks passed"
