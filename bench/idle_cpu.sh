#!/usr/bin/env bash
# How much the idle program costs: under Xvfb, calibrates with the mouse,
# leaves the star flashing on the menu, and over SECONDS of wall time
# measures the program's CPU time (utime + stime from /proc) as a fraction
# of one core, and the frames the window host sent (it counts them when
# CW_FRAME_STATS is set). The X server's share is shown beside it: under
# Xvfb the server, not a graphics card, puts the pixels on the screen.
#
#   bench/idle_cpu.sh [PROGRAM] [SECONDS]   (default: build/crayonwhirligig, 10)
#
# Target: below 5% of one core for the program.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
fail_prefix=idle_cpu
# shellcheck source=tests/e2e/window_lib.sh
source "$here/../tests/e2e/window_lib.sh"

if [ "${1:-}" != "--inside-xvfb" ]; then
  program=$(realpath -m "${1:-build/crayonwhirligig}")
  seconds=${2:-10}
  [ -x "$program" ] || fail "no program at $program (build it first)"
  for tool in xvfb-run xauth xdotool import convert compare; do
    command -v "$tool" >/dev/null || fail "$tool is missing (install xvfb, xauth, xdotool, imagemagick)"
  done
  work=$(mktemp -d "${TMPDIR:-/tmp}/cw-idle.XXXXXX")
  export CW_IDLE_WORK=$work CW_IDLE_PROGRAM=$program CW_IDLE_SECONDS=$seconds
  status=0
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" --inside-xvfb ||
    status=$?
  if [ "$status" -eq 0 ]; then rm -rf "$work"; else say "logs kept in $work" >&2; fi
  exit "$status"
fi

# ---- inside Xvfb ------------------------------------------------------------

work=$CW_IDLE_WORK
program=$CW_IDLE_PROGRAM
seconds=$CW_IDLE_SECONDS
cd "$work"
log=$work/program.log
mkdir -p ref shots data ref-data
{
  calibration_steps
  echo quit
} | pixel_sticks >ref.script
"$program" --script ref.script --data-disk ref-data >ref.log 2>&1 ||
  fail "the script host could not run the calibration (see $work/ref.log)"

CW_FRAME_STATS=1 "$program" --data-disk data --scale 4 2>"$log" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true' EXIT
find_window
calibrate_in_window >/dev/null
point_at 160 100 # the star away from the edges, flashing over the menu
sleep 2

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The X server is the other child of xvfb-run, our parent.
xserver=""
for child in $(ps -o pid= --ppid "$PPID"); do
  [ "$(cat "/proc/$child/comm" 2>/dev/null)" = Xvfb ] && xserver=$child
done
# The host's latest count: "frame stats: MS ms, SENT frames sent, CALLS frame calls".
latest_stats() { grep '^frame stats: [0-9]' "$log" | tail -n 1 | tr -d ',' | awk '{ print $3, $5, $8 }'; }

read -r ms0 sent0 calls0 <<<"$(latest_stats)"
wall0=$(date +%s%N)
program0=$(cpu_ticks "$pid")
server0=$([ -n "$xserver" ] && cpu_ticks "$xserver" || echo 0)
sleep "$seconds"
program1=$(cpu_ticks "$pid")
server1=$([ -n "$xserver" ] && cpu_ticks "$xserver" || echo 0)
wall1=$(date +%s%N)
sleep 1.1 # let the host print its count for the end of the span
read -r ms1 sent1 calls1 <<<"$(latest_stats)"

awk -v t="$ticks_per_second" -v w0="$wall0" -v w1="$wall1" \
  -v p0="$program0" -v p1="$program1" -v s0="$server0" -v s1="$server1" \
  -v m0="$ms0" -v m1="$ms1" -v f0="$sent0" -v f1="$sent1" -v c0="$calls0" -v c1="$calls1" '
  BEGIN {
    wall = (w1 - w0) / 1e9
    program = (p1 - p0) / t / wall
    server = (s1 - s0) / t / wall
    span = (m1 - m0) / 1000
    printf "idle_cpu: over %.1f s of the star flashing on the menu:\n", wall
    printf "idle_cpu:   program CPU %.2f%% of one core (target below 5%%: %s)\n", \
      100 * program, program < 0.05 ? "met" : "NOT met"
    printf "idle_cpu:   X server CPU %.2f%% of one core\n", 100 * server
    printf "idle_cpu:   frames sent %.1f per second, of %.1f frame boundaries per second\n", \
      (f1 - f0) / span, (c1 - c0) / span
  }'
