#!/usr/bin/env python3
"""Every precompiled header of a build has its checksum beside it, as
scripts/cached-compile writes it, and the checksum is the header's own:
ccache hashes that file in place of the header, so a missing one costs a
read of the whole header per compile, and a stale one would let ccache
take an object built against another header.

    CheckPchChecksums.py BUILD_FOLDER CCACHE
"""
import os
import pathlib
import subprocess
import sys

build, ccache = pathlib.Path(sys.argv[1]), sys.argv[2]
# os.walk passes over folders that go while it walks: the journeys make
# and remove theirs under the build folder as this test runs beside them.
headers = sorted(pathlib.Path(folder) / name
                 for folder, _, names in os.walk(build)
                 for name in names if name.endswith(".gch"))
if not headers:
    sys.exit(f"no precompiled header under {build}")

faults = []
for header in headers:
    written = header.with_name(header.name + ".sum")
    if not written.exists():
        faults.append(f"{header}: no checksum beside it")
        continue
    own = subprocess.run([ccache, "--hash-file", str(header)], check=True,
                         capture_output=True, text=True).stdout
    if written.read_text() != own:
        faults.append(f"{header}: its checksum is another header's")

for fault in faults:
    print(fault)
print(f"{len(headers) - len(faults)} of {len(headers)} precompiled headers have their own checksum beside them")
sys.exit(1 if faults else 0)
