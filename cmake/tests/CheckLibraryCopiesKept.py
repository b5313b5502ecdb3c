#!/usr/bin/env python3
"""Fails when a test program runs its own copy of a function its libraries
also define: an inline function, template or in-class method of a
library's header that a test unit (-O0 in an optimised build) emitted too.
Of such copies the linker keeps the first it loads; the libraries' (built
as the program is) must win, which burner_libraries_first in
cmake/Burner.cmake sees to. Reads the link map each test program leaves
beside itself.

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
    discarded = map_text.index("Discarded input sections")
    memory_map = map_text.index("Linker script and memory map")
    found = collections.defaultdict(list)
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
    maps = sorted((build / "tests").glob("*_tests.map"))
    if not maps:
        print(f"no test program's link map in {build / 'tests'}")
        return 1
    wrong = []
    for path in maps:
        both = kept_ours = 0
        for name, c in copies(path.read_text(errors="replace"), build).items():
            if not (any(t for t, _, _ in c) and any(o for _, o, _ in c)):
                continue
            both += 1
            if any(o and k for _, o, k in c):
                kept_ours += 1
            else:
                wrong.append(f"  {path.stem}: {name}")
        print(f"{path.stem}: {both} functions defined by both its test units and its libraries, "
              f"the libraries' copy kept of {kept_ours}")
    if wrong:
        names = subprocess.run(["c++filt"], input="\n".join(wrong), capture_output=True, text=True).stdout
        print(f"the test units' own copy kept of {len(wrong)}:\n{names}")
        return 1
    return 0


sys.exit(main())
