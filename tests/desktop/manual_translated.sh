#!/bin/sh
# A translated manual page is translated: of its lines of text (no
# requests, at least 40 characters), fewer than one in ten are the English
# page's.
#   tests/desktop/manual_translated.sh TRANSLATED.6.gz ENGLISH.6.gz
set -eu
text() { gzip -dc "$1" | grep -v '^[.]' | grep -E '.{40}' | sort -u; }
english=$(mktemp)
trap 'rm -f "$english"' EXIT
text "$2" >"$english"
all=$(text "$1" | wc -l)
same=$(text "$1" | comm -12 - "$english" | wc -l)
echo "$same of $all lines as in English"
[ "$all" -gt 100 ] && [ $((same * 10)) -lt "$all" ]
