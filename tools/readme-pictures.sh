#!/usr/bin/env bash
# The README's pictures of what a child sees, docs/*.png, drawn by the
# program itself: the script host runs docs/screens.script (the menu, a
# drawing on the pad, the picture menu, the file menu). The title screen is
# up only while the program loads its files, before it reads any input, so
# no script step can take it; it is the program disk's MAIN.PIC as the disk
# generator draws it.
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

if [ "$mode" = "write" ]; then
  for name in "${pictures[@]}"; do cp "$work/docs/$name.png" "docs/$name.png"; done
  echo "readme-pictures: wrote docs/{$(IFS=,; echo "${pictures[*]}")}.png; look at them before committing"
  exit 0
fi

stale=0
for name in "${pictures[@]}"; do
  if [ ! -f "docs/$name.png" ]; then
    echo "readme-pictures: docs/$name.png is missing" >&2
    stale=1
  elif ! differing=$(compare -metric AE "docs/$name.png" "$work/docs/$name.png" null: 2>&1); then
    echo "readme-pictures: docs/$name.png is not what the program draws now ($differing pixels differ)" >&2
    stale=1
  fi
done
if [ "$stale" -ne 0 ]; then
  echo "readme-pictures: run tools/readme-pictures.sh, look at the pictures, and commit them" >&2
  exit 1
fi
echo "readme-pictures: docs/ shows what the program draws"
