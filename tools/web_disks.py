#!/usr/bin/env python3
# Packs the program disks and the add-on diskette for the site (tools/web.sh):
# each disk one gzip file of its files end to end, which the page unpacks
# with the browser's own DecompressionStream, and the files that every
# language's program disk has alike once, in a pack of their own. Prints
# the index the page reads (name, size and pack of every file, and the size
# and type of the packs and of the program's files) as JSON.
#
#   tools/web_disks.py DISKS SITE PROGRAM_FILE...
import gzip
import json
import os
import sys


def files_of(folder):
    return {n: open(os.path.join(folder, n), "rb").read() for n in sorted(os.listdir(folder))}


def write_pack(site, pack, files):
    data = b"".join(content for _, content in files)
    with open(os.path.join(site, pack), "wb") as f:
        f.write(gzip.compress(data, compresslevel=9, mtime=0))
    return os.path.getsize(os.path.join(site, pack))


kTypes = {".js": "text/javascript", ".wasm": "application/wasm"}


def main(disks, site, program_files):
    programs = sorted(d for d in os.listdir(disks) if d == "program" or d.startswith("program-"))
    contents = {d: files_of(os.path.join(disks, d)) for d in programs}
    shared = [n for n in contents["program"]
              if all(contents[d].get(n) == contents["program"][n] for d in programs)]
    index = {"packs": {}, "disks": {}, "files": {}, "types": {}}
    for name in program_files:
        index["files"][name] = os.path.getsize(os.path.join(site, name))
        index["types"][name] = kTypes[os.path.splitext(name)[1]]

    def pack(name, files):
        index["packs"][name] = write_pack(site, name, files)
        return [[n, len(content), name] for n, content in files]

    shared_files = pack("program-shared.disk", [(n, contents["program"][n]) for n in shared])
    for d in programs:
        own = [(n, c) for n, c in contents[d].items() if n not in shared]
        index["disks"][d] = shared_files + pack(d + ".disk", own)
    index["disks"]["addon"] = pack("addon.disk", list(files_of(os.path.join(disks, "addon")).items()))
    print(json.dumps(index, separators=(",", ":")))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
