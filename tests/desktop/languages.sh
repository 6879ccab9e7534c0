#!/bin/sh
# A language of po/ as the desktop sees it: the menu entry's comment, the
# metainfo's summary and the saved pictures' file type name, each in it.
#
#   tests/desktop/languages.sh LANGUAGE DESKTOP_ENTRY METAINFO MIME_XML
set -eu
language=$1
grep -q "^Comment\[$language\]=" "$2" || { echo "the menu entry has no Comment[$language]" >&2; exit 1; }
grep -q "<summary xml:lang=\"$language\">" "$3" || { echo "the metainfo has no $language summary" >&2; exit 1; }
grep -q "<comment xml:lang=\"$language\">" "$4" || { echo "the file type has no $language name" >&2; exit 1; }
