#!/bin/sh
# Stands in for the program when the manual page's translation template is
# made (tools/update-pot.sh): the page then holds only its own sections,
# as the program's --help is translated in the program's catalogue.
case "${1:-}" in
  --version) echo "crayonwhirligig 0" ;;
  *) printf 'Usage: crayonwhirligig [OPTION]... [PICTURE]\n-\n\nOptions:\n  --help\n' ;;
esac
