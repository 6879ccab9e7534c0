#!/usr/bin/env python3
# Writes platform/web/asyncify_remove.txt from the advice of a link with
# -sASYNCIFY_ADVISE --profiling-funcs (tools/web.sh --asyncify-list runs it).
#
# The program pauses in the browser through Asyncify, which by itself
# instruments every function that could be on the stack at a pause: with
# emscripten's exceptions that is nearly all of them, and doubles the
# program's size. The standard library's own functions never pause (none
# calls back into the program but std::function and the algorithms that
# take a callable, which stay instrumented), so they are left plain.
import re
import sys

kStaysInstrumented = re.compile(
    r"[>*&] cw::|lambda|\$_|\(\*|__function|std::__2::function|__invoke|Host|Machine|Program|Printer"
    r"|Replay|Script|visit|for_each|any_of|all_of|none_of|find_if|remove_if|transform|accumulate|generate")
kStandard = re.compile(r"^((void|bool|int|unsigned|long|char|wchar_t|const) )*std::")


def balanced(name):
    # Binaryen's list parser takes brackets as grouping: "operator<" cannot be named.
    for opening, closing in ("()", "<>", "[]"):
        depth = 0
        for c in name:
            depth += (c == opening) - (c == closing)
            if depth < 0:
                return False
        if depth:
            return False
    return True


def main(advice, out):
    names = set()
    for line in open(advice, encoding="utf-8"):
        m = re.match(r"\[asyncify\] (\S+) can change the state", line)
        if m:
            names.add(re.sub(r"\\([0-9a-f]{2})", lambda h: chr(int(h.group(1), 16)), m.group(1)))
    # The names already listed stay: a link with the advice inlines a little
    # differently from the site's own, and a name no longer there is only
    # a warning. The same rules hold for them.
    try:
        names |= set(line for line in open(out, encoding="utf-8").read().splitlines() if line)
    except FileNotFoundError:
        pass
    plain = sorted(n for n in names if kStandard.match(n) and not kStaysInstrumented.search(n) and balanced(n))
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(plain) + "\n")
    print(f"asyncify: {len(plain)} functions of the standard library left plain", file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
