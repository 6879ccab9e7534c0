#!/usr/bin/env bash
# The fuzzers' seed corpora, fuzz/corpus/NAME, made from the shipped files:
# the program disk and the add-on diskette a build made, and the scripts
# of the source tree. tools/check.sh reads them (and never writes them).
#
#   tools/make-fuzz-corpus.sh [BUILD]    (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
disks=${1:-build}/disks
[ -d "$disks/program" ] || { echo "make-fuzz-corpus: no disks in $disks (build first)" >&2; exit 1; }
corpus=fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{fuzz_image_file,fuzz_text_items,fuzz_names,fuzz_script,fuzz_program_disk,fuzz_picture_set,fuzz_script_run}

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
echo "make-fuzz-corpus: wrote $(find "$corpus" -type f | wc -l) seeds into $corpus"
