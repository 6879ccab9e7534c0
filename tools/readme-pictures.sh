#!/usr/bin/env bash
# The README's pictures of what a child sees, docs/*.png, drawn by the
# program itself: the script host runs docs/screens.script (the menu, a
# drawing on the pad, the picture menu, the file menu). The title screen is
# up only while the program loads its files, before it reads any input, so
# no script step can take it; it is the program disk's MAIN.PIC as the disk
# generator draws it. docs/drawing.gif is the drawing's making-of, as
# --export writes it.
#
# docs/screenshots/ holds the same screens at full size for a software
# centre (1600 by 1200, the screen's 4:3 shape, each pixel a 5 by 6 block),
# ready for the metainfo once the program has a web site (CW_WEBSITE).
#
#   tools/readme-pictures.sh [BUILD]           write them into docs/
#   tools/readme-pictures.sh --check [BUILD]   fail when one differs from docs/
#
# BUILD is a build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

mode=write
if [ "${1:-}" = "--check" ]; then
  mode=check
  shift
fi
build=$(realpath "${1:-build}")
pictures=(title menu pad picture-menu file-menu)

work=$(mktemp -d "${TMPDIR:-/tmp}/cw-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docs"
if ! (cd "$work" && HOME="$work/home" "$build/crayonwhirligig" --script "$top/docs/screens.script" \
  --data-disk "$work/data" --log "$work/events.log" 2>"$work/stderr"); then
  cat "$work/stderr" >&2
  echo "readme-pictures: docs/screens.script failed" >&2
  exit 1
fi
"$build/make_disks" "$top/data" "$work/disks" --png "$work/previews" >/dev/null
cp "$work/previews/title.png" "$work/docs/title.png"
mkdir -p "$work/docs/screenshots"
for name in "${pictures[@]}"; do
  convert "$work/docs/$name.png" -sample 1600x1200! -strip "$work/docs/screenshots/$name.png"
done

# How the house was drawn: the making-of the program kept with AUTOSAVE when
# the script ended, as --export plays it. The same run gives the same file,
# byte for byte, so it is compared whole.
"$build/crayonwhirligig" --export "$work/export" --data-disk "$work/data" >/dev/null
cp "$work/export/AUTOSAVE.gif" "$work/docs/drawing.gif"

if [ "$mode" = "write" ]; then
  mkdir -p docs/screenshots
  for name in "${pictures[@]}"; do
    cp "$work/docs/$name.png" "docs/$name.png"
    cp "$work/docs/screenshots/$name.png" "docs/screenshots/$name.png"
  done
  cp "$work/docs/drawing.gif" docs/drawing.gif
  echo "readme-pictures: wrote docs/{,screenshots/}{$(IFS=,; echo "${pictures[*]}")}.png and docs/drawing.gif; look at them before committing"
  exit 0
fi

stale=0
for name in "${pictures[@]}"; do
  for picture in "$name.png" "screenshots/$name.png"; do
    if [ ! -f "docs/$picture" ]; then
      echo "readme-pictures: docs/$picture is missing" >&2
      stale=1
    elif ! differing=$(compare -metric AE "docs/$picture" "$work/docs/$picture" null: 2>&1); then
      echo "readme-pictures: docs/$picture is not what the program draws now ($differing pixels differ)" >&2
      stale=1
    fi
  done
done
if ! cmp -s docs/drawing.gif "$work/docs/drawing.gif"; then
  echo "readme-pictures: docs/drawing.gif is not what the program makes now" >&2
  stale=1
fi
if [ "$stale" -ne 0 ]; then
  echo "readme-pictures: run tools/readme-pictures.sh, look at the pictures, and commit them" >&2
  exit 1
fi
echo "readme-pictures: docs/ shows what the program draws"
