#!/usr/bin/env bash
# End-to-end test of a kept full screen and the keyboard grab, in a real
# window under Xvfb with a real window manager (openbox), which carries out
# full screen as a desktop does. openbox is given a key of its own that
# takes a window out of full screen (Super+U), as desktops have.
#
#  - keep-fullscreen: the window manager's _NET_WM_STATE request to leave
#    full screen (what a taskbar or a key sends; here wmctrl) and its own
#    key each take the window out, and it returns to full screen at once;
#    no keyboard grab without the setting.
#  - keep-fullscreen and grab-keyboard (in the settings file): the keyboard
#    is grabbed; the window manager's key never reaches it, so the window
#    never leaves full screen; its _NET_WM_STATE request still does, and
#    the window returns and grabs the keyboard again; Ctrl+Alt+Q ends the
#    program and lets the keyboard go.
#  - grab-keyboard alone: no grab in a window; F11 to full screen grabs
#    the keyboard, and leaving full screen lets it go, whether by F11 or
#    by the window manager's request (which F11 then undoes).
#
# What the window manager did is read from the window's _NET_WM_STATE,
# watched with xprop -spy; a request of the test's own after the key
# (making the window "above") marks the point by which the window manager
# has handled the key, so that no fixed wait is needed.
#
#   tests/e2e/fullscreen_kept.sh [PROGRAM]      (default: build/crayonwhirligig)
#
# Needs what tests/e2e/run.sh needs, and openbox and wmctrl.
set -euo pipefail

readonly screen_size=1280x1024x24 screen_w=1280 screen_h=1024

here=$(cd "$(dirname "$0")" && pwd)
fail_prefix=e2e-fullscreen
# shellcheck source=tests/e2e/window_lib.sh
source "$here/window_lib.sh"

for tool in openbox wmctrl xprop; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
done
run_in_xvfb "$0" cw-e2e-fullscreen "full screen kept against the window manager" "${1:-}"

# ---- from here on, inside Xvfb, in the work folder -----------------------------

mkdir -p shots ref data
c++ -std=c++20 -O1 -o keyboard_grab "$here/keyboard_grab.cpp" -lX11 ||
  fail "cannot build the grab helper (needs a C++ compiler and libx11-dev)"

cat >openbox.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="W-u"><action name="ToggleFullscreen"/></keybind>
  </keyboard>
</openbox_config>
XML
HOME=$work/wm openbox --config-file "$work/openbox.xml" >openbox.log 2>&1 &
wm=$!
pid=""
spy=""
stop() {
  for p in $pid $spy $wm; do kill -TERM "$p" 2>/dev/null || true; done
}
trap stop EXIT
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

# Waits up to 15 s for the command to succeed, else fails with WHAT.
wait_for() {
  local what=$1 deadline=$((SECONDS + 15))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what"
    kill -0 "$pid" 2>/dev/null || fail "$what: the program ended (see $log)"
    sleep 0.1
  done
}

full_state() { xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
full_size() {
  geometry
  [ "$win_x$win_y" = "00" ] && [ "$win_w" = "$screen_w" ] && [ "$win_h" = "$screen_h" ]
}
in_full_screen() { full_state && full_size; }
keyboard_is() { [ "$(./keyboard_grab)" = "$1" ]; }

# The window's _NET_WM_STATE from now on, one line per change.
watch_state() {
  [ -z "$spy" ] || kill "$spy" 2>/dev/null || true
  : >state.log
  xprop -id "$wid" -spy _NET_WM_STATE >state.log &
  spy=$!
  wait_for "xprop watches the window" test -s state.log
}
lines_so_far() { wc -l <state.log; }
# Since line N of state.log: out of full screen, and then back in.
left_and_returned() {
  tail -n +"$(($1 + 1))" state.log |
    awk '/_NET_WM_STATE_FULLSCREEN/ { if (out) ok = 1; next } { out = 1 } END { exit !ok }'
}
# Since line N of state.log: the window manager marked the window "above".
marked_above() { tail -n +"$(($1 + 1))" state.log | grep -q _NET_WM_STATE_ABOVE; }
never_left_since() { ! tail -n +"$(($1 + 1))" state.log | grep -v -q _NET_WM_STATE_FULLSCREEN; }

start_program() {
  log=$work/program-$1.log
  shift
  "$program" --data-disk "$work/data" --mute "$@" 2>"$log" &
  pid=$!
  find_window
}
end_program() {
  xdotool key ctrl+alt+q
  expect_end 50 0.1 "Ctrl+Alt+Q did not end the program"
  [ "$status" -eq 0 ] || fail "the program ended with $status (see $log)"
  pid=""
}

# The window manager's request and its own key, each answered by a
# return to full screen.
leave_and_expect_return() {
  local before
  before=$(lines_so_far)
  wmctrl -i -r "$wid" -b remove,fullscreen
  wait_for "$1: the window manager's request to leave full screen was not undone" \
    left_and_returned "$before"
  wait_for "$1: back in full screen, the window covers the screen" in_full_screen
  say "ok: $1: a _NET_WM_STATE request to leave full screen is undone"
}

# ---- keep-fullscreen --------------------------------------------------------------

start_program kept --keep-fullscreen
wait_for "keep-fullscreen starts in full screen" in_full_screen
watch_state
leave_and_expect_return "keep-fullscreen"
leave_and_expect_return "keep-fullscreen, a second time"
before=$(lines_so_far)
xdotool key super+u
wait_for "the window manager's own key was not undone" left_and_returned "$before"
wait_for "back in full screen after the window manager's key" in_full_screen
say "ok: the window manager's own key to leave full screen is undone"
keyboard_is free || fail "the keyboard is grabbed without grab-keyboard"
end_program

# ---- keep-fullscreen and grab-keyboard, from the settings file ----------------------

mkdir -p "$XDG_CONFIG_HOME/crayonwhirligig"
printf 'keep-fullscreen = yes\ngrab-keyboard = yes\n' >"$XDG_CONFIG_HOME/crayonwhirligig/settings"
start_program grabbed
wait_for "keep-fullscreen starts in full screen" in_full_screen
wait_for "grab-keyboard: the keyboard is not grabbed in full screen" keyboard_is grabbed
say "ok: grab-keyboard grabs the keyboard in full screen"
watch_state
before=$(lines_so_far)
xdotool key super+u
wmctrl -i -r "$wid" -b add,above  # handled after the key, by the window manager
wait_for "the window manager did not mark the window above" marked_above "$before"
never_left_since "$before" || fail "the window manager's key reached it through the grab"
say "ok: with the keyboard grabbed, the window manager's key does nothing"
leave_and_expect_return "keep-fullscreen with grab-keyboard"
wait_for "the keyboard is not grabbed again back in full screen" keyboard_is grabbed
end_program
keyboard_is free || fail "the keyboard is still grabbed after the program ended"
rm "$XDG_CONFIG_HOME/crayonwhirligig/settings"

# ---- grab-keyboard alone: only in full screen -----------------------------------------

start_program windowed --grab-keyboard
full_state && fail "started in full screen without being asked"
keyboard_is free || fail "grab-keyboard grabs the keyboard of a window that is not full screen"
not_full_state() { ! full_state; }
xdotool key F11
wait_for "F11 did not make the window full screen" in_full_screen
wait_for "grab-keyboard: no grab after F11 to full screen" keyboard_is grabbed
# Not kept, full screen taken by the window manager stays so, without the grab.
wmctrl -i -r "$wid" -b remove,fullscreen
wait_for "the window manager's request to leave full screen was refused" not_full_state
wait_for "the keyboard is still grabbed after the window manager ended full screen" \
  keyboard_is free
xdotool key F11
wait_for "F11 did not bring back the full screen the window manager ended" in_full_screen
wait_for "no grab after F11 back to full screen" keyboard_is grabbed
xdotool key F11
wait_for "F11 did not take the window out of full screen" not_full_state
wait_for "the keyboard is still grabbed out of full screen" keyboard_is free
say "ok: grab-keyboard grabs only in full screen; F11 undoes the window manager's"
end_program
