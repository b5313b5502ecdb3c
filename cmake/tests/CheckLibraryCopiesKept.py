#!/usr/bin/env python3
"""Fails when a test program runs its own copy of a function its libraries
also define: an inline function, template or in-class method of a
library's header that a test unit (-O0 in an optimised build) emitted too.
Of such copies the linker keeps the first it loads; the libraries' (built
as the program is) must win, which burner_libraries_first in
cmake/Burner.cmake sees to. Reads the link map each test program leaves
beside itself, of each program the build lists; fails when a map yields
nothing to check.

  CheckLibraryCopiesKept.py BUILD_FOLDER"""
import collections
import os
import pathlib
import re
import subprocess
import sys

# A function's own section in the map: name, address, size and the input it
# came from; a long name puts the rest on the next line.
SECTION = re.compile(r"^ \.text\.(_Z\S+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+) (\S+)", re.M)


def copies(map_text, build):
    """Each function's copies: (from a test unit, from a library of ours, kept)."""
    discarded = map_text.find("Discarded input sections")
    memory_map = map_text.find("Linker script and memory map")
    found = collections.defaultdict(list)
    if discarded < 0 or memory_map < discarded:
        return found
    for part, kept in ((map_text[discarded:memory_map], False), (map_text[memory_map:], True)):
        for m in SECTION.finditer(re.sub(r"\n\s+(?=0x)", " ", part)):
            origin = m.group(3)
            test_unit = "_tests.dir/" in origin
            archive = pathlib.Path(os.path.normpath(build / origin.split("(")[0]))  # relative to the build
            ours = ".a(" in origin and archive.is_relative_to(build)
            found[m.group(1)].append((test_unit, ours, kept))
    return found


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    # The maps of the test programs the build has (written by
    # burner_write_link_map_list); a program removed since may have left
    # its map behind, which says nothing of this build.
    listing = build / "tests" / "link-maps.txt"
    if not listing.is_file():
        print(f"no list of the test programs' link maps: {listing}")
        return 1
    maps = [pathlib.Path(line) for line in listing.read_text().split("\n") if line]
    if not maps:
        print(f"{listing} names no link map")
        return 1
    wrong, unchecked = [], []
    checked = 0
    for path in maps:
        if not path.is_file():
            unchecked.append(f"  {path.name}: missing (the program not built?)")
            continue
        found = copies(path.read_text(errors="replace"), build)
        # A map in which no function's section from a test unit was found
        # was checked for nothing: its format is not the one read here. (A
        # program may link no library of ours: the tools' run the tools.)
        if not any(t for c in found.values() for t, _, _ in c):
            unchecked.append(f"  {path.stem}: {len(found)} functions' sections read from its map, none from a "
                             "test unit (has the map's format changed?)")
            continue
        both = kept_ours = 0
        for name, c in found.items():
            if not (any(t for t, _, _ in c) and any(o for _, o, _ in c)):
                continue
            both += 1
            if any(o and k for _, o, k in c):
                kept_ours += 1
            else:
                wrong.append(f"  {path.stem}: {name}")
        checked += both
        print(f"{path.stem}: {both} functions defined by both its test units and its libraries, "
              f"the libraries' copy kept of {kept_ours}")
    if checked == 0 and not unchecked:
        unchecked.append("  none: no map holds a function defined by both a test unit and a library")
    if unchecked:
        print("link maps that could not be checked:\n" + "\n".join(unchecked))
    if wrong:
        names = subprocess.run(["c++filt"], input="\n".join(wrong), capture_output=True, text=True).stdout
        print(f"the test units' own copy kept of {len(wrong)}:\n{names}")
    return 1 if wrong or unchecked else 0


sys.exit(main())
