# The manual page from --help, less what only --help needs: the paragraph
# that sends its reader to this very page.
/^\.PP$/{
  N
  /\nScripts (/!{
    P
    D
  }
  :more
  N
  /crayonwhirligig(6)\./!b more
  d
}
