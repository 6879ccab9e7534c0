#!/usr/bin/env bash
# The fuzzers' seed corpora, fuzz/corpus/NAME, made from the shipped files:
# the program disk and the add-on diskette a build made, and the scripts
# of the source tree. tools/check.sh reads them (and never writes them).
#
#   tools/make-fuzz-corpus.sh [BUILD]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$(realpath "${1:-build}")
disks=${1:-build}/disks
[ -d "$disks/program" ] || { echo "make-fuzz-corpus: no disks in $disks (build first)" >&2; exit 1; }
corpus=fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{fuzz_image_file,fuzz_text_items,fuzz_names,fuzz_script,fuzz_program_disk,fuzz_picture_set,fuzz_script_run,fuzz_settings,fuzz_picture_file,fuzz_making_of}

for f in MAIN.PIC MENU.PIC cross.dat xlr.sbr; do cp "$disks/program/$f" "$corpus/fuzz_image_file/$f"; done
cp "$disks/program/set1.stm" "$disks/addon/NAMES.stm" "$corpus/fuzz_text_items/"
# fuzz_names: a pattern, a NUL, a name.
printf '*.   \0CAT' >"$corpus/fuzz_names/title"
printf '*.STM\0set1.stm' >"$corpus/fuzz_names/set"
printf '??T*.*\0AUTOSAVE' >"$corpus/fuzz_names/wild"
for s in tools/demo.script docs/screens.script; do
  cp "$s" "$corpus/fuzz_script/$(basename "$s")"
  cp "$s" "$corpus/fuzz_script_run/$(basename "$s")"
done
# fuzz_program_disk: the number of the file replaced (its order in the
# fuzzer), then the file.
i=0
for f in MAIN.PIC cross.dat MENU.PIC tools.pic yesno.pic xlr.sbr; do
  { printf "\\$(printf '%03o' "$i")"; cat "$disks/program/$f"; } >"$corpus/fuzz_program_disk/$f"
  i=$((i + 1))
done
cp "$disks/program/set1.stm" "$disks/addon/animals.stm" "$disks/addon/toys.stm" \
  "$corpus/fuzz_picture_set/"
# fuzz_settings: a settings file as a parent writes one, and one saved by
# an editor that begins it with a byte-order mark. The $HOME is the
# settings reader's to expand, not the shell's.
# shellcheck disable=SC2016
printf '# The classroom computer\nfullscreen = yes\nmute = on\nscale = 3\ndata-disk = ~/Pictures/Class 2b\nprinter = file:$HOME/Prints\n' \
  >"$corpus/fuzz_settings/classroom"
printf '\357\273\277addon-disk = "/srv/addon "\r\nexport-palette = 0\r\n' >"$corpus/fuzz_settings/bom"
# fuzz_picture_file: the thumbnail's width less one, then a saved picture
# (the title screen is a whole screen, as a saved picture is).
{ printf '\177'; cat "$disks/program/MAIN.PIC"; } >"$corpus/fuzz_picture_file/MAIN.PIC"
{ printf '\377'; cat "$disks/program/MENU.PIC"; } >"$corpus/fuzz_picture_file/MENU.PIC"
# fuzz_making_of: the making-of of the README's drawing, as the program
# keeps it when docs/screens.script ends (AUTOSAVE), and the inside of a
# small one (the fuzzer also reads its input as the compressed part).
scratch=$(mktemp -d "${TMPDIR:-/tmp}/cw-corpus.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && HOME="$scratch" "$build/crayonwhirligig" --script "$top/docs/screens.script" \
  --data-disk "$scratch/data" --log "$scratch/events.log" 2>/dev/null)
cp "$scratch/data/AUTOSAVE.MKO" "$corpus/fuzz_making_of/house.mko"
printf '\144\003\000\000\310\001\004\005\002\377\377\144\003\007\001\125' >"$corpus/fuzz_making_of/frames"
# Pauses whose played times once rounded to more than a second's steps.
echo 'ZLkAAAAAAAAAAAAAAAAAAAAAAAAAAAAIAAAAAAAgAAAAAAAAAAAAAAAAACMAAAAAAAAAAAAAAAAAAAAAAAQAAAAAAAAAAIAAAABfAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACAAAAAAA/wAAAAAAAAAAAAA=' | base64 -d >"$corpus/fuzz_making_of/uneven-pauses"
# Runs of changed bytes at the screen's end (16384 bytes), with the bytes
# there to copy, so that only the check that a run fits the screen stops
# them: one that ends on the last byte, one a byte past, one far past, and
# a byte after a whole screen. One frame each: spacing 100, one frame at
# time 0, then its changes (their length, then gap, length and bytes).
seed_run() {  # NAME, the frame's numbers in octal escapes, the bytes to copy
  { printf '\144\001\000%b' "$2"; head -c "$3" /dev/zero | tr '\0' '\245'; } \
    >"$corpus/fuzz_making_of/$1"
}
seed_run run-to-the-last-byte '\204\003\200\175\200\003' 384
seed_run run-a-byte-past '\205\003\200\175\201\003' 385
seed_run run-far-past '\224\003\200\175\220\003' 400
{ printf '\144\001\000\207\200\001\000\200\200\001'; head -c 16384 /dev/zero | tr '\0' '\245'
  printf '\000\001\245'; } >"$corpus/fuzz_making_of/run-after-a-whole-screen"
echo "make-fuzz-corpus: wrote $(find "$corpus" -type f | wc -l) seeds into $corpus"
