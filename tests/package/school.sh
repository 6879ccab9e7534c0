#!/usr/bin/env bash
# The package as a school uses it: installed with dpkg into a scratch root
# (its own dpkg database, so the machine's is untouched), with the
# administrator's locked-down settings there (full screen kept, close
# button off, printing off, no disk prompts, the pictures on a shared
# folder), and started from its menu entry on a fresh account in a window
# under Xvfb. A child calibrates, draws, saves and tries to print; F11 and
# the close button change nothing; Ctrl+Alt+Q ends the program. The saved
# picture has its PNG copy, its file type and its thumbnail. Purging the
# package leaves nothing in /usr or /etc but the administrator's file, and
# the pictures stay.
#
#   tests/package/school.sh PACKAGE.deb     (run by tests/package/run.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
e2e=$here/../e2e
readonly screen_w=1024 screen_h=768

if [ "${1:-}" != "--inside-xvfb" ]; then
  deb=$(realpath "$1")
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/cw-school.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  export CW_SCHOOL_DEB=$deb CW_SCHOOL_WORK=$scratch
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 ${screen_w}x${screen_h}x24" \
    bash "$0" --inside-xvfb || { echo "school: work kept in $scratch" >&2; trap - EXIT; exit 1; }
  exit 0
fi

work=$CW_SCHOOL_WORK
cd "$work"
fail_prefix=school
# shellcheck source=tests/e2e/window_lib.sh
source "$e2e/window_lib.sh"
mkdir -p shots ref

# ---- The administrator installs the package and locks the settings down ----
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
# The scratch root's database holds no libraries: its dependencies are the
# machine's own.
dpkg --root="$root" --force-depends --log=/dev/null -i "$CW_SCHOOL_DEB" >dpkg.log 2>&1 ||
  fail "dpkg could not install the package (see $work/dpkg.log)"
shared=$work/srv/class-2b  # the class's shared folder
mkdir -p "$shared" "$root/etc/xdg/crayonwhirligig"
chmod 2775 "$shared"
admin_settings=$root/etc/xdg/crayonwhirligig/settings
cat >"$admin_settings" <<SETTINGS
# Room 4: the children cannot leave the program or print.
keep-fullscreen = yes
close-button = no
printing = no
disk-prompts = no
data-disk = $shared
lock = keep-fullscreen, close-button, printing, data-disk
SETTINGS

# ---- A child's fresh account starts it from the menu entry ------------------
# A desktop's window manager, which carries out full screen as a desktop does.
HOME=$work/wm openbox >openbox.log 2>&1 &
wm=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
home=$work/home/kid
mkdir -p "$home"
desktop_file=$root/usr/share/applications/org.crayonwhirligig.Crayonwhirligig.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop_file")
[ "$exec_line" = "crayonwhirligig %f" ] || fail "the menu entry runs \"$exec_line\""
class=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
log=$work/kid.log
env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$home" DISPLAY="$DISPLAY" \
  XAUTHORITY="${XAUTHORITY:-}" SDL_AUDIODRIVER=dummy XDG_CONFIG_DIRS="$root/etc/xdg" \
  crayonwhirligig 2>"$log" &
pid=$!
stop() {
  kill -TERM "$pid" 2>/dev/null || true
  kill -TERM "$wm" 2>/dev/null || true
}
trap stop EXIT
find_window
xprop -id "$wid" WM_CLASS | grep -q "\"$class\"" ||
  fail "the window's class is not the menu entry's $class: $(xprop -id "$wid" WM_CLASS)"
say "ok: the window's class is the menu entry's StartupWMClass"
sleep 1
geometry
((win_w == screen_w && win_h == screen_h)) || fail "the window is ${win_w}x$win_h, not full screen"
xdotool key F11
sleep 1
geometry
((win_w == screen_w && win_h == screen_h)) || fail "F11 took the window out of full screen"
say "ok: full screen, and F11 leaves it so"
# What the window manager's own key or a taskbar sends: the window comes
# straight back to full screen.
wmctrl -i -r "$wid" -b remove,fullscreen
back=
for _ in $(seq 1 50); do
  sleep 0.1
  geometry
  xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN &&
    ((win_w == screen_w && win_h == screen_h)) && back=1 && break
done
[ -n "$back" ] || fail "the window manager's request took the window out of full screen for good"
say "ok: the window manager's request to leave full screen is undone"
c++ -std=c++20 -O1 -o close_window "$e2e/close_window.cpp" -lX11 ||
  fail "cannot build the close helper (needs libx11-dev)"
./close_window "$wid" || fail "could not send the window its close message"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the close button ended the program (see $log)"
say "ok: the close button does not end the program"

# The calibration with the mouse, a click at each corner of the picture,
# without looking at the screens between.
calibrate_blind() {
  point_at 0 0
  xdotool click 1
  sleep 1.5
  point_at 319 199
  xdotool click 1
  sleep 2
}

# Calibration, then three dots on the pad with the dot tool (menu cell 2).
sleep 4  # the title screen, then the calibration screen
calibrate_blind
point_at 195 40
xdotool click 1
sleep 1.5
xdotool click 3  # to the pad
sleep 1.5
for x in 100 140 180; do
  point_at "$x" 100
  xdotool click 1
  sleep 0.5
done
xdotool click 3  # back to the menu
sleep 1.5
# The file menu (cell 10): save as KIDPIC without a disk prompt; then the
# file menu again to print, which must say there is no printer.
point_at 195 120
xdotool click 1
sleep 2
xdotool type --delay 150 3
sleep 1
xdotool type --delay 150 KIDPIC
xdotool key Return
sleep 2
[ -f "$shared/KIDPIC" ] || fail "the save did not reach the shared folder without a disk prompt (see $log)"
say "ok: the child saved KIDPIC on the shared folder, no disk prompt asked"
sleep 1
point_at 195 120  # the save went back to the menu: the file menu again
xdotool click 1
sleep 2
xdotool type --delay 150 1  # the print choice: no printer menu, no printer to get ready
sleep 1
xdotool type k
sleep 1
[ ! -e "$shared/Pictures to print" ] || fail "printing is off, yet a page was kept in $shared/Pictures to print"
grep -q "no printer was chosen" "$log" || fail "printing off did not tell the child (see $log)"
say "ok: with printing off the child is told there is no printer"
kill -0 "$pid" 2>/dev/null || fail "the program ended during the session (see $log)"
trap - EXIT
xdotool key ctrl+alt+q
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "Ctrl+Alt+Q ended the program with status $status (see $log)"
[ -f "$shared/AUTOSAVE" ] || fail "Ctrl+Alt+Q did not keep the drawing as AUTOSAVE"
say "ok: Ctrl+Alt+Q ends the program and keeps the drawing"

# A parent opens the saved picture from the file manager: the menu entry
# with the file for %f. After the calibration the pad holds it.
env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$home" DISPLAY="$DISPLAY" \
  XAUTHORITY="${XAUTHORITY:-}" SDL_AUDIODRIVER=dummy XDG_CONFIG_DIRS="$root/etc/xdg" \
  crayonwhirligig "$shared/KIDPIC" 2>"$log" &
pid=$!
trap stop EXIT
find_window
sleep 4
calibrate_blind
xdotool click 3  # to the pad
sleep 1.5
point_at 300 20  # the star away from the dots
sleep 0.5
screenshot
convert "$shared/KIDPIC.png" -sample '320x200!' -strip "PNG24:ref/kidpic.png"
differing=$(differing_pixels ref/kidpic.png "shots/$shot.png")
((differing < 60)) || fail "the opened picture is not on the pad ($differing pixels differ; $work/shots/$shot.png)"
say "ok: crayonwhirligig FILE, as the menu entry runs it, starts with the picture on the pad"
trap - EXIT
xdotool key ctrl+alt+q
wait "$pid" || fail "the program opened on KIDPIC did not end cleanly (see $log)"

# Logging out or shutting down (SIGTERM) still ends it, close button or not.
env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$home" DISPLAY="$DISPLAY" \
  XAUTHORITY="${XAUTHORITY:-}" SDL_AUDIODRIVER=dummy XDG_CONFIG_DIRS="$root/etc/xdg" \
  crayonwhirligig 2>"$log" &
pid=$!
find_window
kill -TERM "$pid"
status=0
timeout 10 tail --pid="$pid" -f /dev/null || fail "SIGTERM did not end the program with close-button = no"
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "SIGTERM ended the program with status $status (see $log)"
say "ok: SIGTERM, as at logging out, ends it with the close button off"

# ---- A pupil tries to undo the lock -------------------------------------------
# The administrator's file locks what must hold. A pupil's own settings
# file, options and --settings FILE each try to undo it: every try is
# refused with the lock named, and the window is as locked down as ever.
pupil_undoes_the_lock() {
  local pupil=$work/home/pupil log=$work/pupil.log try
  local mine=$work/home/pupil/my-pictures
  local locked="is locked by $admin_settings, line 7"
  mkdir -p "$pupil/.config/crayonwhirligig"
  printf 'close-button = yes\ndata-disk = %s\n' "$mine" >"$pupil/.config/crayonwhirligig/settings"
  printf 'keep-fullscreen = no\nprinting = yes\n' >"$pupil/mine.settings"
  for try in options settings-file; do
    local args=(--close-button=yes --keep-fullscreen=no --printing=yes)
    [ "$try" = settings-file ] && args=(--settings "$pupil/mine.settings")
    env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$pupil" DISPLAY="$DISPLAY" \
      XAUTHORITY="${XAUTHORITY:-}" SDL_AUDIODRIVER=dummy XDG_CONFIG_DIRS="$root/etc/xdg" \
      crayonwhirligig "${args[@]}" 2>"$log" &
    pid=$!
    trap stop EXIT
    find_window
    sleep 1
    geometry
    ((win_w == screen_w && win_h == screen_h)) ||
      fail "$try: the pupil's window is ${win_w}x$win_h, not full screen"
    ./close_window "$wid" || fail "could not send the pupil's window its close message"
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "$try: the close button ended the pupil's program (see $log)"
    local refusals=("$pupil/.config/crayonwhirligig/settings, line 1: close-button is refused: it $locked"
      "$pupil/.config/crayonwhirligig/settings, line 2: data-disk is refused: it $locked")
    if [ "$try" = options ]; then
      refusals+=("--close-button=yes is refused: close-button $locked"
        "--keep-fullscreen=no is refused: keep-fullscreen $locked"
        "--printing=yes is refused: printing $locked")
    else
      refusals=("$pupil/mine.settings, line 1: keep-fullscreen is refused: it $locked"
        "$pupil/mine.settings, line 2: printing is refused: it $locked")
    fi
    local refusal
    for refusal in "${refusals[@]}"; do
      grep -qF -- "crayonwhirligig: $refusal" "$log" || fail "$try: not said: $refusal (see $log)"
    done
    [ ! -e "$mine" ] || fail "$try: the pupil's own data disk was made"
    trap - EXIT
    xdotool key ctrl+alt+q
    wait "$pid" || fail "$try: the pupil's program did not end cleanly (see $log)"
    say "ok: a pupil's $try cannot undo the lock: refused, named, and the window still locked down"
  done
}
pupil_undoes_the_lock
kill -TERM "$wm" 2>/dev/null || true

# ---- What a parent sees in the file manager ---------------------------------
for picture in KIDPIC AUTOSAVE; do
  [ "$(identify -format '%w %h' "$shared/$picture.png")" = "1600 1200" ] ||
    fail "$picture.png is not the 1600 by 1200 page"
done
# The desktop's own file-type database from the package's rule (on a real
# machine shared-mime-info's trigger does this as the package installs).
mkdir -p mime/share/mime/packages
cp "$root/usr/share/mime/packages/crayonwhirligig.xml" mime/share/mime/packages/
update-mime-database mime/share/mime 2>/dev/null
type=$(env -u XDG_CURRENT_DESKTOP XDG_DATA_DIRS="$work/mime/share:/usr/share" \
  XDG_DATA_HOME="$home/.local/share" xdg-mime query filetype "$shared/KIDPIC")
grep -qx "MimeType=$type;" "$root/usr/share/thumbnailers/crayonwhirligig.thumbnailer" ||
  fail "KIDPIC is $type, which the package's thumbnailer does not take"
thumb_exec=$(sed -n 's/^Exec=//p' "$root/usr/share/thumbnailers/crayonwhirligig.thumbnailer")
command=${thumb_exec//%s/256}
command=${command//%i/$shared/KIDPIC}
command=${command//%o/$work/thumb.png}
# shellcheck disable=SC2086 # split as the file manager splits it
PATH="$root/usr/bin:$PATH" $command || fail "the thumbnailer failed: $command"
[ "$(identify -format '%w %h' thumb.png)" = "256 192" ] || fail "the thumbnail is not 256 by 192"
[ "$(convert thumb.png -format '%[max]' info:)" != "0" ] || fail "the thumbnail is black: no dots"
say "ok: KIDPIC is $type, with a PNG copy and a thumbnail showing the drawing"

# ---- Two pupils of one class on one shared folder ---------------------------
# Real accounts, made here and removed after: two pupils with groups of
# their own, both in the class's group, and Debian's umask 022. The class's
# folder is root's, set-group-id (2770), and once more with the sticky bit
# (3770), as schools set them up. Each pupil's run is the installed program
# with a script: calibrate, draw a box (each pupil's own size), save it as
# CAT, close (AUTOSAVE).
pupil_script() {  # BOX-CORNER-X BOX-CORNER-Y
  cat <<SCRIPT
stick 0 0
wait 4000
press bottom
wait 300
release bottom
wait 300
stick 330 210
press bottom
wait 300
release bottom
wait 1000
stick 269 46
wait 100
click bottom
wait 600
click top
wait 800
stick 64 104
wait 100
click bottom
wait 300
stick $1 $2
wait 300
click bottom
wait 500
click top
wait 800
stick 199 128
wait 100
click bottom
wait 1500
key 3
wait 300
key CAT
wait 300
key <Enter>
wait 3000
SCRIPT
}

remove_pupils() {
  for pupil in "${pupils[@]}"; do userdel "$pupil" 2>/dev/null || true; done
  groupdel "$class_group" 2>/dev/null || true
}

# As the pupil, with umask 022 and the class settings FILE, once the file
# "go" is there (so that the two start at the same moment); HOME is the
# pupil's own unless the caller's env says otherwise.
as_pupil() {  # PUPIL SETTINGS [ENV...]
  local pupil=$1 settings=$2
  shift 2
  # shellcheck disable=SC2016 # expanded by the pupil's shell
  setpriv --reuid="$pupil" --regid="$pupil" --init-groups \
    env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$work/pupils/$pupil" "$@" \
    bash -c 'umask 022; while [ ! -e "$0/go" ]; do sleep 0.01; done
      exec crayonwhirligig --settings "$1" --script "$0/$2.script"' \
    "$class_work" "$settings" "$pupil" 2>"$class_work/$pupil.log"
}

# Every drawing that the folder keeps (AUTOSAVE and its history) is one of
# the pupils' boxes, and each of those is there.
expect_every_close_kept() {  # FOLDER
  local folder=$1 kept=() pupil found file
  kept=("$folder/AUTOSAVE" "$folder"/.history/AUTOSAVE-????-??-??-??????)
  [ "${#kept[@]}" -eq 2 ] || fail "$folder keeps ${#kept[@]} drawings, not the two pupils' (see $class_work)"
  for pupil in "${pupils[@]}"; do
    found=
    for file in "${kept[@]}"; do cmp -s "$file" "$class_work/ref-$pupil/CAT" && found=1; done
    [ -n "$found" ] || fail "$pupil's close is lost in $folder"
  done
}

# What the program made is the class's: its group, group-writable, and a
# folder set-group-id.
expect_the_classs() {  # FOLDER
  local wrong
  wrong=$(find "$1" -mindepth 1 \( -not -group "$class_group" -o \( -type f -not -perm -g=rw \) \
    -o \( -type d -not -perm -g=rwxs \) \) -printf '%M %u:%g %p\n')
  [ -z "$wrong" ] || fail "not the class's: $wrong"
}

two_pupils_of_one_class() {
  if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! command -v useradd >/dev/null; then
    say "skipped: two pupils of one class need root, setpriv and useradd"
    return
  fi
  class_group=cwclass$$
  pupils=("cwpupa$$" "cwpupb$$")
  trap remove_pupils EXIT
  groupadd "$class_group"
  class_work=$work/class
  mkdir -p "$class_work" "$work/pupils" "$work/srv"
  chmod 755 "$work" "$work/srv" "$work/pupils"
  local corner=(154 174 120 150) i=0 pupil mode folder status pids
  for pupil in "${pupils[@]}"; do
    useradd -U -G "$class_group" -M -d "$work/pupils/$pupil" -s /bin/sh "$pupil"
    install -d -o "$pupil" -g "$pupil" -m 700 "$work/pupils/$pupil"
    pupil_script "${corner[i]}" "${corner[i + 1]}" >"$class_work/$pupil.script"
    # The drawing alone, for comparing.
    printf 'data-disk = %s\ndisk-prompts = no\n' "$class_work/ref-$pupil" >"$class_work/ref.settings"
    "$root/usr/bin/crayonwhirligig" --settings "$class_work/ref.settings" \
      --script "$class_work/$pupil.script" 2>/dev/null || fail "the reference run for $pupil failed"
    i=$((i + 2))
  done
  cmp -s "$class_work/ref-${pupils[0]}/CAT" "$class_work/ref-${pupils[1]}/CAT" &&
    fail "the two pupils' drawings are the same; the test could not tell them apart"
  chmod -R a+rX "$class_work"

  for mode in 2770 3770; do
    folder=$work/srv/class-$mode
    install -d -o root -g "$class_group" -m "$mode" "$folder"
    printf 'data-disk = %s\ndisk-prompts = no\nprinting = no\n' "$folder" >"$class_work/$mode.settings"
    chmod 644 "$class_work/$mode.settings"
    # Both close at the same moment.
    rm -f "$class_work/go"
    pids=()
    for pupil in "${pupils[@]}"; do
      as_pupil "$pupil" "$class_work/$mode.settings" &
      pids+=($!)
    done
    touch "$class_work/go"
    for i in 0 1; do
      status=0
      wait "${pids[i]}" || status=$?
      [ "$status" -eq 0 ] ||
        fail "on a $mode folder ${pupils[i]}'s run ended with $status (see $class_work/${pupils[i]}.log)"
    done
    expect_every_close_kept "$folder"
    [ -f "$folder/CAT" ] || fail "no CAT on the $mode folder"
    cmp -s "$folder/CAT" "$class_work/ref-${pupils[0]}/CAT" ||
      cmp -s "$folder/CAT" "$class_work/ref-${pupils[1]}/CAT" ||
      fail "CAT on the $mode folder is neither pupil's"
    # The owner of the CAT there now is the other pupil's turn to save over.
    local owner other
    owner=$(stat -c %U "$folder/CAT")
    other=${pupils[0]}
    [ "$owner" = "$other" ] && other=${pupils[1]}
    as_pupil "$other" "$class_work/$mode.settings" || fail "$other could not save over $owner's CAT on a $mode folder"
    cmp -s "$folder/CAT" "$class_work/ref-$other/CAT" || fail "$other's CAT did not replace $owner's on a $mode folder"
    expect_the_classs "$folder"
    say "ok: on a $mode folder two pupils close at once, save the same title, and nothing is lost"
  done

  # A folder of each pupil's own in the class's, from one line of the
  # administrator's settings, with the prints kept inside it. The second
  # pupil's session has no HOME: "~/" is the home folder of the account.
  folder=$work/srv/class-2770
  # shellcheck disable=SC2016 # $USER is the program's to read
  printf 'data-disk = %s/$USER\ndisk-prompts = no\n' "$folder" >"$class_work/own.settings"
  printf 'stick 199 128\nwait 100\nclick bottom\nwait 1500\nkey 1\nwait 1000\nkey 1\nwait 300\nkey <Enter>\nwait 4000\nkey k\nwait 2000\n' \
    >>"$class_work/${pupils[0]}.script"
  as_pupil "${pupils[0]}" "$class_work/own.settings" || fail "${pupils[0]}'s run on a folder of their own failed"
  [ -f "$folder/${pupils[0]}/CAT" ] || fail "${pupils[0]}'s picture is not in $folder/${pupils[0]}"
  [ -f "$folder/${pupils[0]}/Pictures to print/print-0001.png" ] ||
    fail "${pupils[0]}'s print is not kept in the prints folder inside the data disk (see $class_work/${pupils[0]}.log)"
  grep -q "prints are kept in $folder/${pupils[0]}/Pictures to print" "$class_work/${pupils[0]}.log" ||
    fail "the run does not say where the prints are kept (see $class_work/${pupils[0]}.log)"
  # shellcheck disable=SC2016
  printf 'data-disk = ~/Pictures/$USER\ndisk-prompts = no\n' >"$class_work/home.settings"
  chmod 644 "$class_work/home.settings"
  # shellcheck disable=SC2016
  setpriv --reuid="${pupils[1]}" --regid="${pupils[1]}" --init-groups \
    env -i PATH="$root/usr/bin:/usr/bin:/bin" bash -c 'umask 022
      exec crayonwhirligig --settings "$0" --script "$1"' \
    "$class_work/home.settings" "$class_work/${pupils[1]}.script" 2>"$class_work/${pupils[1]}.log" ||
    fail "${pupils[1]}'s run without HOME failed (see $class_work/${pupils[1]}.log)"
  [ -f "$work/pupils/${pupils[1]}/Pictures/${pupils[1]}/CAT" ] ||
    fail "without HOME, ~/ is not the account's home folder (see $class_work/${pupils[1]}.log)"
  expect_the_classs "$folder"
  say "ok: \$USER gives each pupil a folder of the class's own, prints kept inside; without HOME, the account's home"
  remove_pupils
  trap - EXIT
}
two_pupils_of_one_class

# ---- Removal ----------------------------------------------------------------
dpkg --root="$root" --log=/dev/null --purge crayonwhirligig >>dpkg.log 2>&1 ||
  fail "dpkg could not purge the package (see $work/dpkg.log)"
left=$(find "$root/usr" "$root/etc" -mindepth 1 -not -type d 2>/dev/null | grep -vxF "$admin_settings" || true)
[ -z "$left" ] || fail "purging left: $left"
[ ! -e "$root/usr/share/crayonwhirligig" ] || fail "purging left the disks' folders"
[ -f "$admin_settings" ] || fail "purging removed the administrator's settings"
for picture in KIDPIC KIDPIC.png AUTOSAVE AUTOSAVE.png; do
  [ -f "$shared/$picture" ] || fail "purging took the child's $picture"
done
say "ok: purged, nothing is left but the administrator's settings, and the pictures stay"
