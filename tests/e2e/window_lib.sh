# shellcheck shell=bash disable=SC2154  # pid, work and log are the caller's
# Helpers for driving the program's window under Xvfb with xdotool and
# reading it back with ImageMagick; sourced by tests/e2e/run.sh and
# bench/idle_cpu.sh. Before calling them, set `pid` (the program), `work`
# (a folder holding shots/ and ref/), `log` (the program's standard error)
# and, after find_window, use the window in `wid`.

say() { echo "${fail_prefix:-e2e}: $*"; }

fail() {
  say "FAIL: $*" >&2
  exit 1
}

# The start of a window test: called with the script's own first argument.
# Outside Xvfb (PROGRAM or nothing) it checks the tools, makes a work folder
# named after PREFIX, runs SCRIPT again inside a new Xvfb of `screen_size`
# and exits with its status, keeping the work folder when it failed (or
# with CW_E2E_KEEP set). Inside (--inside-xvfb) it sets `work` and `program`
# and returns there.
#   run_in_xvfb SCRIPT PREFIX "WHAT PASSED" "${1:-}"
run_in_xvfb() {
  local script=$1 prefix=$2 passed=$3 arg=${4:-}
  if [ "$arg" = "--inside-xvfb" ]; then
    work=$CW_E2E_WORK program=$CW_E2E_PROGRAM
    cd "$work"
    return
  fi
  program=$(realpath -m "${arg:-build/crayonwhirligig}")
  [ -x "$program" ] || fail "no program at $program (build it first)"
  for tool in xvfb-run xauth xdotool import convert compare; do
    command -v "$tool" >/dev/null || fail "$tool is missing (install xvfb, xauth, xdotool, imagemagick)"
  done
  # A sanitizer build of the program may be tested too.
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
  work=$(mktemp -d "${TMPDIR:-/tmp}/$prefix.XXXXXX")
  export CW_E2E_WORK=$work CW_E2E_PROGRAM=$program
  # The developer's own settings file (full screen, a scale) must not change the window.
  export XDG_CONFIG_HOME=$work/config
  # Nor may a window of another run on the same data disk keep this one's
  # from starting: each run keeps its locks against a second start apart.
  export XDG_RUNTIME_DIR=$work/runtime
  local status=0
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 $screen_size" \
    bash "$script" --inside-xvfb || status=$?
  if [ "$status" -eq 0 ] && [ -z "${CW_E2E_KEEP:-}" ]; then
    rm -rf "$work"
    say "$passed"
  else
    say "screenshots, logs and scripts kept in $work" >&2
  fi
  exit "$status"
}

# Waits for the program (`pid`) to end, checking TRIES times DELAY seconds
# apart; one still running then is killed and the test fails with WHY.
# Sets `status` to its exit status.
expect_end() {
  local tries=$1 delay=$2 why=$3
  for _ in $(seq "$tries"); do kill -0 "$pid" 2>/dev/null && sleep "$delay"; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "$why"
  fi
  status=0
  wait "$pid" || status=$?
}

# Waits for the program's window to be mapped and remembers it.
find_window() {
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Crayonwhirligig$' | head -n 1) ||
    fail "no window appeared within 20 s (see $log)"
  xdotool windowfocus "$wid" 2>/dev/null || true
  geometry
}

# Window position and size, and the 4:3 picture inside it.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
  if ((win_w * 3 > win_h * 4)); then
    pic_w=$((win_h * 4 / 3)) pic_h=$win_h
  else
    pic_w=$win_w pic_h=$((win_w * 3 / 4))
  fi
  pic_x=$(((win_w - pic_w) / 2)) pic_y=$(((win_h - pic_h) / 2))
}

# The first window column (or row) of screen column i of n spread over
# `length` window pixels; the program rounds these edges up.
edge() { echo $((($1 * $2 + $3 - 1) / $3)); }

# Moves the mouse to the middle of screen pixel (x, y).
point_at() {
  local x0 x1 y0 y1
  x0=$(edge "$1" "$pic_w" 320) x1=$(edge $(($1 + 1)) "$pic_w" 320)
  y0=$(edge "$2" "$pic_h" 200) y1=$(edge $(($2 + 1)) "$pic_h" 200)
  xdotool mousemove $((win_x + pic_x + (x0 + x1) / 2)) $((win_y + pic_y + (y0 + y1) / 2))
  sleep 0.3
}

# Takes a screenshot and samples the middle of every screen pixel's cell
# into a 320 x 200 image, the size of the script host's png.
shot=0
screenshot() {
  shot=$((shot + 1))
  import -window root "shots/$shot-root.png"
  convert "shots/$shot-root.png" -crop "${pic_w}x${pic_h}+$((win_x + pic_x))+$((win_y + pic_y))" \
    +repage -sample '320x200!' -strip "PNG24:shots/$shot.png"
}

# The colours of an image as sorted hex RGB values, "000000 55FFFF ...".
colours_in() {
  convert "$1" -depth 8 -format '%c' histogram:info:- |
    grep -o '#[0-9A-Fa-f]\{6\}' | tr -d '#' | tr 'a-f' 'A-F' | sort -u | xargs
}

differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# Waits until the window shows exactly the reference picture. The star
# flashes, so a screenshot may catch it off: look again until it matches.
expect_screen() {
  local name=$1 what=$2 deadline=$((SECONDS + ${3:-15})) diff=""
  while ((SECONDS < deadline)); do
    kill -0 "$pid" 2>/dev/null || fail "$what: the program ended early (see $log)"
    screenshot
    diff=$(differing_pixels "ref/$name.png" "shots/$shot.png")
    if [ "$diff" = "0" ]; then
      say "ok: $what"
      return 0
    fi
    sleep 0.2
  done
  fail "$what: the window differs from the screen memory in $diff pixels" \
    "(window: $work/shots/$shot.png, expected: $work/ref/$name.png)"
}

# The largest channel value in a rectangle of the last root screenshot.
brightest() {
  convert "shots/$shot-root.png" -crop "$1x$2+$3+$4" +repage -format '%[max]' info:
}

frames_sent() {
  { grep -o '[0-9]* frames sent' "$log" || true; } | tail -n 1 | cut -d' ' -f1
}


# The steps below name screen pixels ("stick X Y": the mouse on pixel X, Y).
# The window reads a pixel pointed at as the joystick reading that puts the
# star's hot spot on it once calibrated at the corners; the script host
# takes raw readings. This turns each step's pixel into that reading.
pixel_sticks() {
  awk 'function reading(p, n) { return p <= 0 ? 0 : p >= n - 1 ? (n + 10) * 2 : (p + 4) * 2 + 1 }
       $1 == "stick" { print "stick", reading($2, 320), reading($3, 200); next }
       { print }'
}

# The script host's steps for the joystick calibration that
# calibrate_in_window does with the mouse: the upper left corner of the
# picture, then the lower right, a click at each. The mouse comes to rest
# before each click, so that the click is read with the pointer there.
calibration_steps() {
  cat <<'EOF'
wait 5000
png ref/calibrate-1.png
stick 0 0
wait 300
click bottom
wait 2000
png ref/calibrate-2.png
stick 319 199
wait 300
click bottom
EOF
}

calibrate_in_window() {
  expect_screen calibrate-1 "the title, then the calibration screen, in the window" 30
  point_at 0 0
  xdotool click 1
  expect_screen calibrate-2 "a left click at the upper left corner reaches the program"
  point_at 319 199
  xdotool click 1
}
