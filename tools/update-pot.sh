#!/bin/sh
# Extracts the program's texts (and those of its menu entry, metainfo, file
# type and web page) into po/crayonwhirligig.pot and brings every
# po/LANGUAGE.po up to date with it (new texts come in untranslated, texts
# that are gone are kept as obsolete entries). Run after changing a text.
#   tools/update-pot.sh          write the template and merge the catalogues
#   tools/update-pot.sh --check  only say whether the template is up to date
set -eu
cd "$(dirname "$0")/.."
pot=po/crayonwhirligig.pot
fresh=$(mktemp)
parts="$fresh.header $fresh.code $fresh.data $fresh.desktop $fresh.metainfo $fresh.mime $fresh.page"
trap 'rm -f "$fresh" $parts' EXIT
# The header msginit and Poedit fill in for a new language: UTF-8, so that
# a catalogue begun in any locale keeps its letters.
cat >"$fresh.header" <<'HEADER'
# The texts of Crayonwhirligig: the template of every po/LANGUAGE.po.
# This file is distributed under the same licence as Crayonwhirligig (MIT).
#
#, fuzzy
msgid ""
msgstr ""
"Project-Id-Version: crayonwhirligig\n"
"Report-Msgid-Bugs-To: https://crayonwhirligig.invalid/issues\n"
"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
"Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
"Language-Team: LANGUAGE <LL@li.org>\n"
"Language: \n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"
"Plural-Forms: nplurals=INTEGER; plural=EXPRESSION;\n"

HEADER
# The marked texts: tr(machine, "...") where printed, N_("...") in tables.
{ ls platform/*.cpp platform/sdl/*.cpp shell/*.cpp pad/*.cpp pictures/*.cpp storage/*.cpp module/*.cpp \
    module/printers/*.cpp; } | LC_ALL=C sort |
  xgettext --files-from=- --language=C++ --from-code=UTF-8 --keyword= --keyword=tr:2 \
    --keyword=N_ --keyword=NC_:1c,2 --keyword=H_ --add-comments=TRANSLATORS --no-wrap --sort-by-file \
    --package-name=crayonwhirligig --msgid-bugs-address=https://crayonwhirligig.invalid/issues \
    --add-location=file --omit-header -o "$fresh.code"
# The screens' words of the program disk's drawings: the quoted text of
# every label and big line that is not verbatim and has a letter in it,
# with the "# TRANSLATORS:" comment line just above it (its room).
for draw in data/*.draw; do
  awk -v file="$draw" '
    /^# TRANSLATORS: / { note = substr($0, 16); next }
    !/^(label|big) / { note = "" }
    /^(label|big) / {
      if (match($0, /"[^"]*"/) == 0) next
      text = substr($0, RSTART, RLENGTH)
      rest = substr($0, RSTART + RLENGTH)
      if (rest ~ /^ verbatim/ || text !~ /[A-Za-z]/) next
      hint = $1 == "big" ? "big letters, which have only A to Z, ?, !, the Spanish opening question mark, the Portuguese A with tilde and blanks" : "small letters"
      if (file ~ /menu[.]draw$/ && $1 == "label" && $2 == 35) hint = "a menu cell label"
      if (note != "") note = "#. " toupper(substr(note, 1, 1)) substr(note, 2) "\n"
      printf "#. TRANSLATORS: words of a drawn screen, in %s.\n%s#: %s\nmsgid %s\nmsgstr \"\"\n\n", hint, note, file, text
      note = ""
    }' "$draw"
done >"$fresh.data"
# The add-on diskette's set names, in the context the add-on dialog looks
# them up in (kSetNameContext): a name read from another diskette stays.
awk '
  /^"/ {
    if (match($0, /^"[^"]*"/) == 0) next
    printf "#. TRANSLATORS: the name of a picture set in the add-on dialog'"'"'s list, at most 15 columns.\n#: data/addon/names.txt\nmsgctxt \"add-on set name\"\nmsgid %s\nmsgstr \"\"\n\n", substr($0, RSTART, RLENGTH)
  }' data/addon/names.txt >>"$fresh.data"
# The menu entry's name and comment, and the metainfo's summary and
# description (through appstream's rules for metainfo files).
xgettext --language=Desktop --add-location=file --no-wrap --omit-header -o "$fresh.desktop" \
  desktop/app.desktop.in
xgettext --its=/usr/share/gettext/its/metainfo.its --add-location=file --no-wrap --omit-header \
  -o "$fresh.metainfo" desktop/app.metainfo.xml.in
# The saved pictures' file type, as a file manager names it.
xgettext --its=/usr/share/gettext/its/shared-mime-info.its --add-location=file --no-wrap \
  --omit-header -o "$fresh.mime" desktop/mime.xml.in
# The web page's own words (its _("...") calls), in a context of their
# own: the page's languages.js is made of them alone.
xgettext --language=JavaScript --from-code=UTF-8 --keyword= --keyword=_ \
  --add-comments=TRANSLATORS --add-location=file --no-wrap --omit-header -o - \
  platform/web/page/words.js | awk '/^msgid / { print "msgctxt \"web page\"" } { print }' >"$fresh.page"
cat $parts | msguniq --no-wrap -o "$fresh"
rm -f $parts
# The manual page's own sections (desktop/crayonwhirligig.h2m), for po4a:
# made with a stand-in for the program, as --help is translated above.
# The page's date and version change; the template must not.
man_pot=po/man/crayonwhirligig.pot
fresh_man=$(mktemp)
man_page=$(mktemp)
trap 'rm -f "$fresh" $parts "$fresh_man" "$man_page"' EXIT
help2man --locale=C.UTF-8 --no-info --section=6 --include=desktop/crayonwhirligig.h2m \
  desktop/manual_template_help.sh |
  sed 's/^\.TH .*/.TH CRAYONWHIRLIGIG "6" "" "" "Games"/' >"$man_page"
po4a-updatepo --format man --master-charset UTF-8 --master "$man_page" --po "$fresh_man.po" \
  --porefs never --wrap-po no --package-name crayonwhirligig \
  --msgid-bugs-address https://crayonwhirligig.invalid/issues >/dev/null 2>&1
# What stands in for --help is no text of the page.
msggrep --invert-match --msgid --regexp='^-$' --regexp='^B<--help>$' --no-wrap \
  "$fresh_man.po" | sed '/^"POT-Creation-Date: /d' >"$fresh_man"
rm -f "$fresh_man.po"
if [ "${1:-}" = --check ]; then
  if ! cmp -s "$fresh" "$pot"; then
    echo "po/crayonwhirligig.pot is out of date: run tools/update-pot.sh" >&2
    diff -u "$pot" "$fresh" >&2 || true
    exit 1
  fi
  if ! cmp -s "$fresh_man" "$man_pot"; then
    echo "$man_pot is out of date: run tools/update-pot.sh" >&2
    diff -u "$man_pot" "$fresh_man" >&2 || true
    exit 1
  fi
  exit 0
fi
cp "$fresh" "$pot"
mkdir -p po/man
cp "$fresh_man" "$man_pot"
for po in po/man/*.po; do
  [ -e "$po" ] || continue
  msgmerge --quiet --update --backup=none --no-wrap --no-fuzzy-matching "$po" "$man_pot"
done
for po in po/*.po; do
  [ -e "$po" ] || continue
  msgmerge --quiet --update --backup=none --no-wrap --no-fuzzy-matching "$po" "$pot"
done
