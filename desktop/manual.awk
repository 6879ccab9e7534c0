# The manual page from --help, less what only --help needs: the paragraph,
# in whichever language, that sends its reader to this very page.
function flush() {
  if (held != "" && held !~ /crayonwhirligig\(6\)/) printf "%s", held
  held = ""
}
# A page to be translated is no longer help2man's alone (po4a asks).
translated && /^\.\\" DO NOT MODIFY/ { next }
/^\.PP$/ { flush(); held = $0 "\n"; next }
held != "" && /^\./ { flush() }
held != "" { held = held $0 "\n"; next }
{ print }
END { flush() }
