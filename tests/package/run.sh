#!/usr/bin/env bash
# The Debian package as a user gets it: built by tools/package.sh, its file
# list as expected (tests/package/files.txt), unpacked with dpkg-deb -x into
# a scratch folder where the unpacked program runs a short script on the
# disks it brought (and draws the menu as the build's own program does),
# lintian with no error nor hardening tag, and a school's whole use of it
# (tests/package/school.sh).
#
#   tests/package/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."

say() { echo "package: $*"; }
fail() { echo "package: FAILED: $*" >&2; exit 1; }

deb=$(tools/package.sh | tail -n 1)
[ -f "$deb" ] || fail "tools/package.sh made no package"
say "built $deb"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/cw-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The file list, without modes, owners, sizes and times, against the
# patterns of files.txt: every file matches one, every pattern some file
# (the disks' own files are patterns, so a new picture set needs no edit).
mapfile -t files < <(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' | sort)
mapfile -t patterns < <(grep -v '^#' "$here/files.txt" | grep -v '^$')
for file in "${files[@]}"; do
  matched=
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053 # the pattern is meant as a glob
    [[ $file == $pattern ]] && matched=1 && break
  done
  [ -n "$matched" ] || fail "the package holds $file, which tests/package/files.txt does not list"
done
for pattern in "${patterns[@]}"; do
  matched=
  for file in "${files[@]}"; do
    # shellcheck disable=SC2053
    [[ $file == $pattern ]] && matched=1 && break
  done
  [ -n "$matched" ] || fail "the package lacks $pattern (tests/package/files.txt)"
done
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2' || fail "no dependency on SDL found"
dpkg-deb -f "$deb" Depends | grep -q 'libpng' || fail "no dependency on libpng found"
dpkg-deb -f "$deb" Suggests | grep -q 'cups-client' || fail "printing through lp, yet no Suggests: cups-client"
if dpkg-deb -f "$deb" Homepage | grep -q 'example\.org'; then
  fail "the package names a home page that does not exist"
fi
dpkg-deb -f "$deb" Depends | grep -q 'libgif' || fail "no dependency on giflib found"
say "file list and dependencies as expected"

# The unpacked program, away from the build and from the user's folders.
dpkg-deb -x "$deb" "$scratch/root"
mkdir -p "$scratch/run" "$scratch/build-run"
run_menu() {  # PROGRAM FOLDER
  (cd "$2" && HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    "$1" --script "$here/menu.script" --data-disk "$2/data" --log "$2/events.log")
}
run_menu "$scratch/root/usr/bin/crayonwhirligig" "$scratch/run" ||
  fail "the unpacked program did not run its script"
run_menu "$PWD/build-package/crayonwhirligig" "$scratch/build-run" ||
  fail "the build's program did not run the script"
differing=$(compare -metric AE "$scratch/run/menu.png" "$scratch/build-run/menu.png" null: 2>&1) ||
  fail "the unpacked program's menu differs from the build's in $differing pixels"
say "the unpacked program found its own disks and drew the menu"

# Warnings are reported; only errors fail.
lintian --fail-on error "$deb" ||
  fail "lintian found errors (above)"
say "lintian: no errors"
# The program is built with the flags Debian builds packages with: none of
# lintian's hardening tags, not even the informational ones.
hardening=$(lintian --display-info --tags hardening-no-relro,hardening-no-fortify-functions,hardening-no-bindnow,hardening-no-pie "$deb" 2>/dev/null || true)
[ -z "$hardening" ] || fail "the program lacks hardening: $hardening"
say "lintian: hardened as Debian builds packages"

# Installed, used and purged as a school would, in a window under Xvfb.
bash "$here/school.sh" "$deb" || fail "the school's session failed (above)"
