#!/usr/bin/env bash
# End-to-end test of the window: starts the real program in a real X window
# under Xvfb, steers it with xdotool as a child would (mouse, keys, the
# Page Down button key, a resize), then as a parent with only a keyboard
# would (held arrows through the calibration), and compares screenshots of
# the window with what the screen memory holds at that point. The screen memory comes
# from the same inputs run through the script host, which draws the same
# program into a PNG; the window must show exactly those pixels, in those
# colours, in a 4:3 picture. At the end of each session its recording is
# replayed with --script and must give the same screen and files, and the
# program is closed by its close box, by SIGTERM and by SIGINT.
#
#   tests/e2e/run.sh [PROGRAM]      (default: build/crayonwhirligig)
#
# A failed run keeps its screenshots, logs and scripts and says where;
# CW_E2E_KEEP=1 keeps them after a passing run too.
# Needs xvfb-run, xauth, xdotool and ImageMagick (import, convert, compare).
set -euo pipefail

# The window: 1280 x 960 (4x across, 4.8x down) on a screen with room to spare.
readonly screen_size=1600x1200x24 window_scale=4
# Presses on the paper box: background 0 -> 9, the first bright one.
readonly paper_presses=9

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/window_lib.sh
source "$here/window_lib.sh"

run_in_xvfb "$0" cw-e2e "all window checks passed" "${1:-}"

# ---- from here on, inside Xvfb, in the work folder -----------------------------

log=$work/live.log
mkdir -p ref live-data ref-data replay-data shots

# The session, twice: as xdotool actions in the window below, and as the
# script host's steps here, with a png wherever the window is checked. The
# mouse comes to rest before each click, as below, so that the click is
# read with the pointer already there.
{
  calibration_steps
  cat <<'EOF'
wait 3000
png ref/menu.png
stick 125 42
wait 300
click bottom
wait 2000
png ref/cell-1.png
stick 250 82
wait 300
click bottom
wait 2000
png ref/cell-7.png
key <Right>
key <Right>
key <Right>
key <Right>
key <Right>
wait 1000
png ref/arrows.png
key a
wait 1000
png ref/letter.png
stick 265 40
wait 300
click bottom
wait 2000
png ref/cell-3.png
stick 195 40
wait 300
click bottom
wait 2000
png ref/cell-2.png
stick 290 185
wait 300
EOF
  for _ in $(seq "$paper_presses"); do printf 'click bottom\nwait 300\n'; done
  cat <<'EOF'
wait 1000
png ref/bright.png
stick 50 120
wait 300
click bottom
wait 2000
png ref/cell-8.png
click top
wait 2000
png ref/pad.png
stick 100 100
wait 300
click bottom
wait 1000
key H
key <Code 130>
key i
wait 2000
png ref/text.png
quit
EOF
} | pixel_sticks >ref.script
c++ -std=c++20 -O1 -o close_window "$here/close_window.cpp" -lX11 ||
  fail "cannot build the close helper (needs a C++ compiler and libx11-dev)"
"$program" --script ref.script --data-disk ref-data >ref.log 2>&1 ||
  fail "the script host could not run the reference session (see $work/ref.log)"

CW_FRAME_STATS=1 "$program" --data-disk live-data --record session.script \
  --scale "$window_scale" 2>live.log &
pid=$!
stop() { kill -TERM "$pid" 2>/dev/null || true; }
trap stop EXIT

find_window
if ((win_w != 320 * window_scale || win_h != 240 * window_scale)); then
  fail "the window opened at ${win_w}x$win_h, not $((320 * window_scale))x$((240 * window_scale))"
fi

calibrate_in_window
expect_screen menu "the menu in its colours after calibration, cell 0 highlighted"

point_at 125 42
xdotool click 1
expect_screen cell-1 "a click on menu cell 1 picks it"

# Nothing happens now but the star's flashing (away from the edges, where
# only its middle pixel is shown), which only shows if frames
# that differ reach the window several times a second.
before=$(frames_sent)
sleep 3
after=$(frames_sent)
if ((${after:-0} - ${before:-0} < 6)); then
  fail "the star does not flash: ${before:-?} -> ${after:-?} frames sent in 3 s"
fi
say "ok: the star flashes ($((after - before)) frames sent in 3 s of idling)"

point_at 250 82
# Press and release with nothing between: far shorter than a poll.
xdotool mousedown 1 mouseup 1
expect_screen cell-7 "a click shorter than a poll is not lost"
xdotool key Right Right Right Right Right
expect_screen arrows "five right-arrow presses move the star five pixels"
xdotool type a
expect_screen letter "a letter arrives and hands the star back to the mouse"
point_at 265 40
xdotool key Next
expect_screen cell-3 "Page Down acts as the bottom button"

# A wide window: the picture keeps its 4:3 shape between black bars.
xdotool windowsize "$wid" 1000 500
sleep 0.5
geometry
((win_w == 1000 && win_h == 500)) || fail "the window did not take the new size"
expect_screen cell-3 "after a resize to 1000x500 the picture is redrawn in a 4:3 letterbox"
[ "$pic_x" -gt 0 ] || fail "no bars at 1000x500"
left_bar=$(brightest "$pic_x" "$win_h" "$win_x" "$win_y")
right_bar=$(brightest "$pic_x" "$win_h" $((win_x + pic_x + pic_w)) "$win_y")
[ "$left_bar$right_bar" = "00" ] || fail "the bars beside the picture are not black"
say "ok: the bars beside the picture are black"
point_at 195 40
xdotool click 1
expect_screen cell-2 "the mouse reads the right pixel through the letterbox"

# The paper box steps the background on, one press at a time: background 9
# is a bright one, which brightens the palette too. The whole picture must
# change colour, not only the numbers printed beside the box, and in the
# adapter's own colours: light blue, light cyan, light magenta and white.
point_at 290 185
for _ in $(seq "$paper_presses"); do
  xdotool click 1
  sleep 0.3
done
expect_screen bright "$paper_presses presses on the paper box: background 9, the bright palette"
colours=$(colours_in "shots/$shot.png")
[ "$colours" = "5555FF 55FFFF FF55FF FFFFFF" ] ||
  fail "background 9 with palette 1 shows the colours $colours"
say "ok: the window shows background 9 and palette 1 in the adapter's bright colours"

point_at 50 120
xdotool click 1
expect_screen cell-8 "the text cell is picked"
xdotool click 3
expect_screen pad "a right click (the top button) flips to the pad"
point_at 100 100
xdotool click 1
sleep 0.5
# A letter the font has beyond ASCII types as its code page byte, one it
# lacks (the euro sign) types nothing: the script's side types "H", "é"
# and "i". xdotool maps those two onto a spare key for a moment, which
# needs time between keys.
xdotool key --delay 100 H eacute EuroSign i
expect_screen text "typed letters arrive once each, é as the font's é, the euro sign not at all"

# Closing the window ends the program as a script's quit does: exit 0,
# the drawing kept as AUTOSAVE.
trap - EXIT
./close_window "$wid" || fail "could not send the window its close message"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program exited $status after its window was closed (see $log)"
say "ok: closing the window ends the program with exit status 0"
[ -f live-data/AUTOSAVE ] || fail "closing the window did not keep the drawing as AUTOSAVE"
# The making-of beside AUTOSAVE says when each stroke came, and the script
# only follows the session's pace: it is compared with the replay below.
diff -r -x '*.MKO' ref-data live-data >/dev/null ||
  fail "the data disk after the window session differs from the script host's"
say "ok: the window session kept the same drawing as the script host"
# The event log is for those who ask for it: a child's terminal stays quiet.
! grep -Eq '^[0-9]+ (beep|save) ' "$log" ||
  fail "the window wrote its event log to standard error unasked (see $log)"

# The recording replays exactly: the same last screen and the same files.
grep -q '^quit$' session.script || fail "the recording does not end with quit"
sed 's|^quit$|png replay-last.png\nquit|' session.script >replay.script
"$program" --script replay.script --data-disk replay-data >replay.log 2>&1 ||
  fail "the recorded session does not replay (see $work/replay.log)"
[ "$(differing_pixels ref/text.png replay-last.png)" = "0" ] ||
  fail "the replayed session ends on another screen than the window showed"
diff -r live-data replay-data >/dev/null || fail "the replayed session left other files"
say "ok: the recorded session replays to the same screen and files"

# ---- the keyboard alone ------------------------------------------------------
# A parent without a mouse: held arrow keys move the keyboard stick through
# the calibration screens (held past each corner, the readings are exactly
# the mouse's corners above), Page Down presses; then, on the menu, each
# arrow press is a one-pixel step: over the line tool's cell, a pick, Page
# Up to the pad and a line.
readonly kb_left=195 kb_up=159 kb_right=60 kb_down=30
repeat_key() { for _ in $(seq "$2"); do echo "key <$1>"; done; }
{
  calibration_steps
  echo "wait 3000"
  echo "png ref/kb-menu.png"
  repeat_key Left "$kb_left"
  repeat_key Up "$kb_up"
  printf 'wait 2000\npng ref/kb-over-line.png\nclick bottom\nwait 2000\npng ref/kb-line-cell.png\n'
  printf 'click top\nwait 2000\npng ref/kb-pad.png\nclick bottom\nwait 1000\n'
  repeat_key Right "$kb_right"
  repeat_key Down "$kb_down"
  printf 'wait 1000\nclick bottom\nwait 1000\npng ref/kb-line.png\nquit\n'
} | pixel_sticks >kb-ref.script
"$program" --script kb-ref.script --data-disk kb-ref-data >kb-ref.log 2>&1 ||
  fail "the script host could not run the keyboard session (see $work/kb-ref.log)"

log=$work/kb-live.log
# Read aloud on: what is said goes to the event log with its virtual time,
# and the replay must say the same at the same times.
"$program" --data-disk kb-live-data --record kb-session.script --log kb-events.log --speak \
  --scale "$window_scale" 2>"$log" &
pid=$!
trap stop EXIT
find_window
# Each arrow press is its own key press; held keys only for the corners.
arrows() { xdotool key --repeat "$2" --repeat-delay 15 "$1"; }
hold_to_corner() {
  xdotool keydown "$1" "$2"
  sleep 4
  xdotool keyup "$1" "$2"
  xdotool key Next
}
expect_screen calibrate-1 "keyboard alone: the calibration screen" 30
hold_to_corner Left Up
expect_screen calibrate-2 "held arrows and Page Down pass the upper left corner"
hold_to_corner Right Down
expect_screen kb-menu "held arrows and Page Down pass the lower right corner: the menu"
arrows Left "$kb_left"
arrows Up "$kb_up"
expect_screen kb-over-line "after calibration each arrow press moves the star one pixel"
xdotool key Next
expect_screen kb-line-cell "Page Down picks the line tool"
xdotool key Prior
expect_screen kb-pad "Page Up flips to the pad"
xdotool key Next
sleep 0.5
arrows Right "$kb_right"
arrows Down "$kb_down"
sleep 0.5
xdotool key Next
expect_screen kb-line "a line drawn with the keys alone"
trap - EXIT
./close_window "$wid" || fail "could not send the window its close message"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the keyboard session exited $status (see $log)"
diff -r -x '*.MKO' kb-ref-data kb-live-data >/dev/null ||
  fail "the keyboard session kept another drawing than the script host"
grep -Eq '^[0-9]+ save .*AUTOSAVE$' kb-events.log ||
  fail "--log FILE did not get the window's event log (see $work/kb-events.log)"
sed 's|^quit$|png kb-replay-last.png\nquit|' kb-session.script >kb-replay.script
"$program" --script kb-replay.script --data-disk kb-replay-data --speak \
  --log kb-replay-events.log >kb-replay.log 2>&1 ||
  fail "the recorded keyboard session does not replay (see $work/kb-replay.log)"
grep -q ' say en "Move joystick to upper left corner' kb-events.log ||
  fail "the window said nothing of the calibration screen (see $work/kb-events.log)"
diff <(grep ' say ' kb-events.log) <(grep ' say ' kb-replay-events.log) >/dev/null ||
  fail "the replay says other words or at other times than the window did"
[ "$(differing_pixels ref/kb-line.png kb-replay-last.png)" = "0" ] ||
  fail "the replayed keyboard session ends on another screen than the window showed"
diff -r kb-live-data kb-replay-data >/dev/null ||
  fail "the replayed keyboard session left other files"
say "ok: the keyboard session kept its drawing and replays to the same screen and files"

# ---- the star under the mouse -------------------------------------------------
# Calibrated at the corners, the star's hot spot is on the pixel the mouse
# points at, from edge to edge: the dot tool clicked at nine points sets
# those pixels and none beside them.
readonly nine_points="1,1 160,1 318,1 1,100 160,100 318,100 1,198 160,198 318,198"
log=$work/points.log
"$program" --data-disk points-data --scale "$window_scale" 2>"$log" &
pid=$!
trap stop EXIT
find_window
calibrate_in_window
expect_screen menu "the menu again"
point_at 196 41 # the dot tool
xdotool click 1
sleep 1
xdotool click 3
sleep 1.5
for p in $nine_points; do
  point_at "${p%,*}" "${p#*,}"
  xdotool click 1
  sleep 0.3
done
point_at 160 50 # the star away from the points
sleep 0.5
screenshot
colour_at() { convert "shots/$shot.png" -format "%[pixel:p{$1,$2}]" info:; }
for p in $nine_points; do
  x=${p%,*} y=${p#*,}
  [ "$(colour_at "$x" "$y")" != "srgb(0,0,0)" ] ||
    fail "a click with the mouse on pixel $x,$y set no dot there (shots/$shot.png)"
  for d in "-1 0" "1 0" "0 -1" "0 1"; do
    read -r dx dy <<<"$d"
    [ "$(colour_at $((x + dx)) $((y + dy)))" = "srgb(0,0,0)" ] ||
      fail "a click with the mouse on pixel $x,$y set a dot at $((x + dx)),$((y + dy)) (shots/$shot.png)"
  done
done
trap - EXIT
stop
wait "$pid" || true
say "ok: the star's hot spot is on the pixel under the mouse at nine points from edge to edge"

# SIGTERM (the desktop logging out), SIGINT (Ctrl+C in the terminal) and
# SIGHUP (the terminal closed)
# close the program the same way.
# A background job of a script starts with SIGINT ignored; a program
# started in a terminal has it at its default, as here.
for signal in TERM INT HUP; do
  log=$work/signal-$signal.log
  env --default-signal=INT "$program" --data-disk "signal-$signal-data" 2>"$log" &
  pid=$!
  trap stop EXIT
  find_window
  trap - EXIT
  kill "-$signal" "$pid"
  expect_end 50 0.2 "the program did not end within 10 s of SIG$signal"
  [ "$status" -eq 0 ] || fail "the program exited $status after SIG$signal (see $log)"
  say "ok: SIG$signal closes the program with exit status 0"
done

# Started under nohup, a closed terminal does not end the program.
log=$work/signal-nohup.log
env --ignore-signal=HUP "$program" --data-disk signal-nohup-data 2>"$log" &
pid=$!
trap stop EXIT
find_window
trap - EXIT
kill -HUP "$pid"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "a program started with SIGHUP ignored ended on SIGHUP (see $log)"
kill -TERM "$pid"
wait "$pid" || fail "the program started with SIGHUP ignored did not close cleanly (see $log)"
say "ok: started under nohup, SIGHUP leaves the program running"

# ---- a data disk that cannot take AUTOSAVE -------------------------------------
# A folder where AUTOSAVE belongs: closing the window keeps the drawing in
# the state folder and shows where, waiting for a key. A signal (the desktop
# logging out or shutting down) never waits for one: the drawing is kept,
# said on standard error, and the program ends at once, whether the signal
# is what closed the window or comes while the notice is up.
ended_within() { # PID MS: whether the process ended within MS milliseconds
  local deadline=$(($(date +%s%N) / 1000000 + $2))
  while kill -0 "$1" 2>/dev/null; do
    (($(date +%s%N) / 1000000 < deadline)) || return 1
    sleep 0.02
  done
}
for end in TERM notice-TERM notice-INT notice-HUP; do
  signal=${end#notice-}
  log=$work/rescue-$end.log
  mkdir -p "rescue-$end-data/AUTOSAVE"
  XDG_STATE_HOME=$work/rescue-$end-state env --default-signal=INT \
    "$program" --data-disk "rescue-$end-data" --log - 2>"$log" &
  pid=$!
  trap stop EXIT
  find_window
  calibrate_in_window
  sleep 1
  xdotool click 3
  sleep 1
  point_at 100 100
  xdotool mousedown 1
  point_at 150 120
  xdotool mouseup 1
  sleep 0.5
  if [ "$end" != "$signal" ]; then
    ./close_window "$wid" || fail "could not send the window its close message"
    for _ in $(seq 50); do grep -q 'it is kept in' "$log" && break; sleep 0.1; done
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "no notice of where the drawing went (see $log)"
  fi
  trap - EXIT
  kill "-$signal" "$pid"
  if ! ended_within "$pid" 1000; then
    kill -KILL "$pid"
    fail "$end: the program did not end within a second of SIG$signal (see $log)"
  fi
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 1 ] || fail "$end: the program exited $status, not 1 (see $log)"
  rescued=$work/rescue-$end-state/crayonwhirligig/AUTOSAVE-1
  [ -s "$rescued" ] || fail "$end: the drawing was not kept in the state folder (see $log)"
  grep -q "it is kept in $rescued instead" "$log" || fail "$end: standard error does not say where"
  grep -q "save $rescued\$" "$log" || fail "$end: the event log does not say where"
  say "ok: $end with a data disk that cannot take AUTOSAVE: the drawing kept, the program ended at once"
done

# Started from the desktop's menu there is no terminal: an error that stops
# the program before its window is up (a settings file with a typo, a data
# disk that cannot be made) is shown in a message box too. Return closes
# it, and the program ends with the status a terminal would have seen.
error_box() {  # what, exit status, arguments
  local what=$1 want=$2 found="" status=0
  shift 2
  log=$work/box-$want.log
  "$program" "$@" 2>"$log" &
  pid=$!
  trap stop EXIT
  # No window manager here: the box is the only thing on the black root.
  for _ in $(seq 50); do
    screenshot_root=shots/box-$want.png
    import -window root "$screenshot_root"
    found=$(convert "$screenshot_root" -format '%@' info: 2>/dev/null || true)
    [[ $found =~ ^[0-9]+x[0-9]+\+ ]] && [ "${found%%x*}" -gt 100 ] && break
    found=""
    sleep 0.2
  done
  [ -n "$found" ] || fail "$what: no message box appeared (see $log)"
  IFS='x+' read -r w h x y <<<"$found"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) key Return
  for _ in $(seq 25); do kill -0 "$pid" 2>/dev/null && sleep 0.2; done
  trap - EXIT
  if kill -0 "$pid" 2>/dev/null; then
    stop
    fail "$what: Return did not close the message box"
  fi
  wait "$pid" || status=$?
  [ "$status" -eq "$want" ] || fail "$what: exit status $status, not $want (see $log)"
  say "ok: $what is shown in a message box, then exit status $want"
}
mkdir -p config/crayonwhirligig
printf 'fullscreen = no\nscael = 3\n' >config/crayonwhirligig/settings
error_box "a settings file with a typo" 2
# In the grown-up's language the box and standard error give the reason in
# it too, below the heading.
LANG=C.UTF-8 LANGUAGE=de error_box "a settings file with a typo, in German" 2
grep -q 'Zeile 2: unbekannte Einstellung "scael"' "$work/box-2.log" ||
  fail "the German box's start did not say why in German (see $work/box-2.log)"
rm config/crayonwhirligig/settings
echo "a file, not a folder" >not-a-folder
error_box "a data disk that cannot be made" 1 --data-disk not-a-folder/pictures
# A second start on a data disk a window is open on (held here by flock(1)
# on the lock file the first window made) says so in the box, status 3.
export XDG_RUNTIME_DIR=$work/once-runtime
"$program" --data-disk once-data 2>once.log &
pid=$!
trap stop EXIT
find_window
lock_file=$(ls "$XDG_RUNTIME_DIR"/crayonwhirligig/running-*.lock)
kill -TERM "$pid"
wait "$pid" || true
trap - EXIT
flock --nonblock "$lock_file" sleep 600 &
holder=$!
for _ in $(seq 50); do flock --nonblock "$lock_file" true || break; sleep 0.1; done
error_box "a second start on the same data disk" 3 --data-disk once-data
grep -q "open already on the pictures in once-data" "$work/box-3.log" ||
  fail "the second start did not say why it ends (see $work/box-3.log)"
kill "$holder"
