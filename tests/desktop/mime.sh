#!/usr/bin/env bash
# The saved pictures' file type and thumbnailer as a desktop uses them: the
# shared-mime-info rule, compiled by update-mime-database into a scratch
# data folder, must give the type to a saved picture (which has no
# extension) and to nothing else; the thumbnailer entry's command, filled
# in as a file manager fills it, must write a PNG of the size asked for.
#
#   tests/desktop/mime.sh PROGRAM MIME_XML THUMBNAILER MIME_TYPE
set -euo pipefail
program=$1 mime_xml=$2 thumbnailer=$3 type=$4

fail() { echo "mime: FAILED: $*" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/cw-mime.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

mkdir -p share/mime/packages
cp "$mime_xml" share/mime/packages/
update-mime-database share/mime 2>/dev/null
export XDG_DATA_DIRS=$scratch/share:/usr/share XDG_DATA_HOME=$scratch/home
# The desktop-independent path of xdg-mime, whatever desktop runs the test.
unset XDG_CURRENT_DESKTOP KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID DESKTOP_SESSION

printf 'stick 0 0\nwait 100\ndump HOUSE\nquit\n' >dump.script
"$program" --script dump.script --data-disk data 2>/dev/null
# Near misses: another memory image (a block, not the screen), a picture's
# header on a file of a few bytes, and text.
printf '\375\000\270\000\000\100\001rest' >BLOCK
head -c 7 HOUSE >HEADER
echo "a note" >NOTE

query() { xdg-mime query filetype "$1"; }
[ "$(query HOUSE)" = "$type" ] || fail "a saved picture is $(query HOUSE), not $type"
[ "$(query HEADER)" = "$type" ] || fail "the header alone is $(query HEADER), not $type"
for other in BLOCK NOTE; do
  [ "$(query "$other")" != "$type" ] || fail "$other was taken for a saved picture"
done
if command -v gio >/dev/null; then
  got=$(gio info -a standard::content-type HOUSE | sed -n 's/.*standard::content-type: //p')
  [ "$got" = "$type" ] || fail "gio sees a saved picture as $got"
fi
echo "mime: a saved picture is $type, by its header; other files are not"

grep -qx "MimeType=$type;" "$thumbnailer" || fail "the thumbnailer is not for $type"
exec_line=$(sed -n 's/^Exec=//p' "$thumbnailer")
for size in 128 256; do
  command=${exec_line//%s/$size}
  command=${command//%i/$scratch/HOUSE}
  command=${command//%o/$scratch/thumb-$size.png}
  command=${command/#crayonwhirligig/$program}
  # shellcheck disable=SC2086 # split as the file manager splits it
  $command || fail "the thumbnailer's command failed: $command"
  got=$(identify -format '%w %h' "thumb-$size.png")
  [ "$got" = "$size $((size * 3 / 4))" ] || fail "a $size thumbnail is $got"
done
echo "mime: the thumbnailer writes thumbnails of the size asked for"
