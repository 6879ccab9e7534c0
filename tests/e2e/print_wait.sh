#!/usr/bin/env bash
# End-to-end test of printing on a school's bad day, in a real window under
# Xvfb: fake `lpstat` and `lp` first on PATH stand for a print server that
# takes the connection and never answers. Each fake starts a helper of its
# own (as lp starts filters) and writes both pids, so the test can see that
# nothing the program started is left running.
#
#  - lpstat hangs: the title and the calibration screen come while it
#    still runs (the program does not wait for it), and a print then goes
#    to the prints folder: the child reads that it was kept, the window's
#    title names the folder, and lpstat has been ended.
#  - lpstat names a printer and lp hangs: the child reads that printing is
#    under way; closing the window (and, once more, SIGTERM) ends the
#    program within a second, exit status 0, the drawing kept as AUTOSAVE,
#    lp and its helper ended.
#
# The screens are compared with the script host running the same session,
# as in tests/e2e/run.sh.
#
#   tests/e2e/print_wait.sh [PROGRAM]      (default: build/crayonwhirligig)
#
# Needs what tests/e2e/run.sh needs.
set -euo pipefail

readonly screen_size=1600x1200x24 window_scale=3

here=$(cd "$(dirname "$0")" && pwd)
fail_prefix=e2e-print
# shellcheck source=tests/e2e/window_lib.sh
source "$here/window_lib.sh"

run_in_xvfb "$0" cw-e2e-print "all printing checks passed" "${1:-}"

# ---- from here on, inside Xvfb, in the work folder -----------------------------

mkdir -p ref shots
c++ -std=c++20 -O1 -o close_window "$here/close_window.cpp" -lX11 ||
  fail "cannot build the close helper (needs a C++ compiler and libx11-dev)"

# A fake command in folder $1 named $2 that writes its pid and its
# helper's into $2.pids and then hangs.
hanging() {
  mkdir -p "$1"
  cat >"$1/$2" <<EOF
#!/bin/sh
sleep 600 &
echo \$\$ \$! >"$work/$2.pids.part"
mv "$work/$2.pids.part" "$work/$2.pids"
wait
EOF
  chmod +x "$1/$2"
}
answering_lpstat() {
  mkdir -p "$1"
  printf '#!/bin/sh\necho "system default destination: %s"\n' "$2" >"$1/lpstat"
  chmod +x "$1/lpstat"
}
no_default_lpstat() {
  mkdir -p "$1"
  printf '#!/bin/sh\necho "no system default destination"\nexit 1\n' >"$1/lpstat"
  chmod +x "$1/lpstat"
}

# True while any process named in the pids file runs (a zombie does not).
any_running() {
  local p state pids
  read -r -a pids <"$1"
  for p in "${pids[@]}"; do
    state=$(sed 's/.*) \(.\).*/\1/' "/proc/$p/stat" 2>/dev/null) || continue
    [ "$state" != Z ] && return 0
  done
  return 1
}
# The system takes killed processes off at once; the long bound is for a
# busy machine (the fakes' helpers sleep far longer).
expect_ended() {
  [ -f "$work/$1.pids" ] || fail "$1 was never started"
  for _ in $(seq 1500); do any_running "$work/$1.pids" || return 0; sleep 0.02; done
  fail "$2: $1 or its helper is still running ($(cat "$work/$1.pids"))"
}

# The session: calibrate, a line on the pad, the file menu, print as drawn.
# $1: the png to take a second after Enter.
session_steps() {
  calibration_steps
  cat <<EOF
wait 3000
png ref/menu.png
stick 125 42
wait 300
click bottom
wait 2000
click top
wait 2000
stick 100 100
wait 300
click bottom
wait 500
stick 200 150
wait 300
click bottom
wait 1000
click top
wait 2000
stick 195 120
wait 300
click bottom
wait 2000
png ref/file-menu.png
key 1
wait 1000
key 1
wait 1000
key <Enter>
wait 1000
png ref/$1.png
quit
EOF
}

# The same session in the window, up to the Enter that prints.
session_in_window() {
  calibrate_in_window
  expect_screen menu "the menu"
  point_at 125 42
  xdotool click 1
  sleep 1
  xdotool click 3
  sleep 1.5
  point_at 100 100
  xdotool click 1
  point_at 200 150
  xdotool click 1
  sleep 0.5
  xdotool click 3
  sleep 1.5
  point_at 195 120
  xdotool click 1
  expect_screen file-menu "the file menu"
  xdotool type 1
  sleep 0.7
  xdotool type 1
  sleep 0.7
  xdotool key Return
}

stop() { kill -TERM "$pid" 2>/dev/null || true; }
now_ms() { date +%s%3N; }

# ---- lpstat does not answer: the start is not held up, the page is kept ----

no_default_lpstat ref-bin
session_steps kept | pixel_sticks >kept.script
PATH=$work/ref-bin:$PATH "$program" --script kept.script --data-disk kept-ref/disk \
  --printer auto >kept-ref.log 2>&1 ||
  fail "the script host could not run the reference session (see $work/kept-ref.log)"

hanging bin-dead lpstat
log=$work/kept-live.log
PATH=$work/bin-dead:$PATH "$program" --data-disk kept-live/disk --scale "$window_scale" \
  2>"$log" &
pid=$!
trap stop EXIT
find_window
expect_screen calibrate-1 "the title and the calibration screen come" 30
{ [ -f lpstat.pids ] && any_running lpstat.pids; } ||
  fail "lpstat is not running while the calibration screen is up: the start waited for it"
say "ok: the calibration screen is up while lpstat still waits for its print server"
session_in_window
expect_screen kept "a page that no printer took: the child reads that it was kept"
expect_ended lpstat "at the first print"
say "ok: lpstat was given up at the first print, with its helper"
[ -f "kept-live/disk/Pictures to print/print-0001.png" ] || fail "the page is not in the prints folder"
title=$(xdotool getwindowname "$wid")
[ "$title" = "Crayonwhirligig: prints are kept in $work/kept-live/disk/Pictures to print" ] ||
  fail "the window's title is \"$title\""
say "ok: the window's title names the prints folder"
trap - EXIT
./close_window "$wid" || fail "could not send the window its close message"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program exited $status (see $log)"

# ---- lp does not answer: the window still does -------------------------------

answering_lpstat ref-bin-lp Office
hanging ref-bin-lp lp
session_steps printing | pixel_sticks >printing.script
PATH=$work/ref-bin-lp:$PATH "$program" --script printing.script --data-disk printing-ref \
  --printer auto \
  >printing-ref.log 2>&1 ||
  fail "the script host could not run the printing session (see $work/printing-ref.log)"
[ -f printing-ref/AUTOSAVE ] || fail "the script host kept no AUTOSAVE (see $work/printing-ref.log)"
expect_ended lp "a script run that quit while lp waited"
rm -f lp.pids

answering_lpstat bin-lp Office
hanging bin-lp lp
for ending in close TERM; do
  log=$work/printing-$ending.log
  PATH=$work/bin-lp:$PATH "$program" --data-disk "printing-$ending" --scale "$window_scale" \
    2>"$log" &
  pid=$!
  trap stop EXIT
  find_window
  session_in_window
  expect_screen printing "lp that does not answer: the child reads that printing is under way"
  { [ -f lp.pids ] && any_running lp.pids; } || fail "lp is not running"
  trap - EXIT
  asked=$(now_ms)
  if [ "$ending" = close ]; then
    ./close_window "$wid" || fail "could not send the window its close message"
  else
    kill -TERM "$pid"
  fi
  expect_end 100 0.02 "the program did not end within 2 s of the $ending while lp waited"
  ended=$(now_ms)
  [ "$status" -eq 0 ] || fail "the program exited $status after the $ending (see $log)"
  ((ended - asked <= 1000)) ||
    fail "the program took $((ended - asked)) ms to end after the $ending while lp waited"
  say "ok: a $ending while lp waits ends the program in $((ended - asked)) ms, exit status 0"
  # The making-of holds the times of the pad's changes, which a window
  # session has as real time gave them: it is left out of the comparison.
  diff -r -x '*.MKO' printing-ref "printing-$ending" >/dev/null ||
    fail "the drawing kept after the $ending differs from the script host's"
  say "ok: the drawing was kept as AUTOSAVE"
  expect_ended lp "after the $ending"
  say "ok: lp and its helper were ended"
  rm -f lp.pids
done
