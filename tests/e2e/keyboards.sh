#!/usr/bin/env bash
# End-to-end test of typing on a German and a French keyboard, in a real
# window under Xvfb: the X server's layout is set with setxkbmap and
# xdotool types as a child would, each letter from the key that has it
# there. The text tool must draw the letters the font has (ü ß é à ç è), a
# title must refuse with a beep what no title holds, and on the French
# keyboard the number row's keys (which type & é " ' ( without Shift) must
# choose on the file menu as their digits do. The screens are compared
# with the script host running the same session, as in tests/e2e/run.sh.
#
#   tests/e2e/keyboards.sh [PROGRAM]      (default: build/crayonwhirligig)
#
# Needs what tests/e2e/run.sh needs, and setxkbmap.
set -euo pipefail

readonly screen_size=1600x1200x24 window_scale=3

here=$(cd "$(dirname "$0")" && pwd)
fail_prefix=e2e-keyboards
# shellcheck source=tests/e2e/window_lib.sh
source "$here/window_lib.sh"

command -v setxkbmap >/dev/null || fail "setxkbmap is missing (install x11-xkb-utils)"
run_in_xvfb "$0" cw-e2e-keyboards "all keyboard layout checks passed" "${1:-}"

# ---- from here on, inside Xvfb, in the work folder -----------------------------

log=$work/live.log
mkdir -p ref shots live-data ref-data

# The session as the script host's steps: the text tool, German letters,
# then French ones, then the file menu's 3 and a title with an é in it.
{
  calibration_steps
  cat <<'EOF2'
wait 3000
stick 50 120
wait 300
click bottom
wait 2000
click top
wait 2000
stick 100 100
wait 300
click bottom
wait 1000
key M
key <Code 129>
key ll
key " "
key <Code 225>
wait 1000
png ref/german.png
key " "
key <Code 130>
key t
key <Code 130>
key " "
key <Code 135>
key <Code 133>
key " "
key <Code 138>
wait 1000
png ref/french.png
key <Esc>
wait 500
stick 200 40
wait 300
click top
wait 2000
stick 196 116
wait 300
click bottom
wait 3000
key 3
wait 1000
png ref/title.png
key CAT
key <Code 130>
wait 1000
png ref/no-accent.png
quit
EOF2
} >ref.script
"$program" --script ref.script --data-disk ref-data --log ref-events.log >ref.log 2>&1 ||
  fail "the script host could not run the reference session (see $work/ref.log)"

setxkbmap de || fail "setxkbmap cannot set the German layout"
"$program" --data-disk live-data --scale "$window_scale" --log live-events.log 2>"$log" &
pid=$!
stop() { kill -TERM "$pid" 2>/dev/null || true; }
trap stop EXIT

find_window
calibrate_in_window
sleep 3
point_at 50 120
xdotool click 1
sleep 2
xdotool click 3
sleep 2
point_at 100 100
xdotool click 1
sleep 1
# On the German layout ü and ß have keys of their own.
xdotool type --delay 100 'Müll ß'
expect_screen german "on a German keyboard the text tool draws M, ü, l, l and ß"

setxkbmap fr || fail "setxkbmap cannot set the French layout"
sleep 1
# é, ç, à and è are on the French number row, unshifted.
xdotool type --delay 100 ' été çà è'
expect_screen french "on a French keyboard the text tool draws é, ç, à and è"

xdotool key Escape
sleep 0.5
point_at 200 40
xdotool click 3
sleep 2
point_at 196 116
xdotool click 1
sleep 3
# The key that has 3 on it types a double quote on the French layout.
xdotool key quotedbl
expect_screen title "on a French keyboard the number row's 3 chooses save on the file menu"
xdotool type --delay 100 'CATé'
expect_screen no-accent "a title refuses the é"
grep -q ' beep$' live-events.log || fail "the é in a title did not beep (see $work/live-events.log)"
say "ok: the é in a title beeps"
