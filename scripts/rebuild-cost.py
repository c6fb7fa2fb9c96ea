#!/usr/bin/env python3
"""How many objects a change to one header recompiles, read from the dependencies ninja recorded at
the last build. (`ninja -n` cannot tell: the folder globs that CMake re-checks make a dry run stop at
the CMake re-run.) Build the tree first; the figure is that of the tree as last built.

Usage: scripts/rebuild-cost.py HEADER [BUILD_DIR]   (default build/release)
Prints the count, then the count per target folder.
"""

import collections
import os
import subprocess
import sys


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    header = os.path.abspath(sys.argv[1])
    build = os.path.abspath(sys.argv[2] if len(sys.argv) == 3 else "build/release")
    if not os.path.isfile(header):
        sys.exit(f"no such header: {sys.argv[1]}")
    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    objects = set()
    current = None
    for line in deps.splitlines():
        if line and not line[0].isspace():
            current = line.split(":", 1)[0]
        elif current and line.strip() and current.endswith(".o"):
            if os.path.normpath(os.path.join(build, line.strip())) == header:
                objects.add(current)
    print(f"{len(objects)} objects depend on {sys.argv[1]}")
    per_folder = collections.Counter(obj.split("/CMakeFiles/")[0] for obj in objects)
    for folder, count in sorted(per_folder.items(), key=lambda item: (-item[1], item[0])):
        print(f"{count:5d}  {folder}")


if __name__ == "__main__":
    main()
