#!/bin/sh
# A sheet of every screen with words, in one language, for a translator to
# look at: runs the program on the script host through tools/screens.script
# and puts the screens side by side (ImageMagick's montage).
#   tools/language-sheet.sh LANGUAGE SHEET.png [BUILD]
# BUILD is the build folder (default: build). LANGUAGE "en" gives English.
set -eu
[ $# -ge 2 ] || { echo "usage: tools/language-sheet.sh LANGUAGE SHEET.png [BUILD]" >&2; exit 2; }
language=$1
sheet=$(realpath -m "$2")
source=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${3:-$source/build}")/crayonwhirligig
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
disk="$(dirname "$binary")/disks/program-$language"
[ -d "$disk" ] || disk="$(dirname "$binary")/disks/program"
mkdir -p data
cp "$disk/MAIN.PIC" data/TITLE
"$binary" --language "$language" --script "$source/tools/screens.script" \
  --data-disk "$work/data" --printer "file:$work/prints" >"$work/log" 2>&1 || {
  cat "$work/log" >&2
  exit 1
}
expected=$(grep -c '^png ' "$source/tools/screens.script")
[ "$(ls screens | wc -l)" -eq "$expected" ] || { echo "language-sheet: screens missing" >&2; exit 1; }
mkdir -p "$(dirname "$sheet")"
montage screens/*.png -tile 4x -geometry 320x200+4+4 -background gray50 \
  -title "$language" "$sheet"
echo "$sheet"
