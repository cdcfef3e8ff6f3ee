#!/usr/bin/env python3
# Holds every #include "..." in src/, sim/, tests/, bench/ and fuzz/ to the layers listed in
# docs/architecture.md: a folder includes only from itself and from what it stands on, directly or
# through another layer. Fails naming each include that runs back up.
# Usage: python3 cmake/checkIncludeLayers.py [SOURCE_DIR]
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
doc = root / "docs" / "architecture.md"
tops = ("src", "sim", "tests", "bench", "fuzz")


def read_layers():
    """The ```layers block of architecture.md: each folder and what it stands on, directly."""
    text = doc.read_text(encoding="utf-8")
    block = re.search(r"^```layers\n(.*?)^```", text, re.S | re.M)
    if block is None:
        sys.exit(f"{doc}: no ```layers block: the include check reads the layers from there")
    direct = {}
    for line in block.group(1).splitlines():
        words = line.split()
        if words:
            direct[words[0]] = words[1:]
    for folder, below in direct.items():
        for name in below:
            if name not in direct:
                sys.exit(f"{doc}: {folder} stands on {name}, which has no line of its own in the layers block")
    return direct


def stands_on(direct):
    """Each folder with everything below it, through any number of layers."""
    closed = {}

    def close(folder, path):
        if folder in closed:
            return closed[folder]
        if folder in path:
            sys.exit(f"{doc}: the layers run in a circle: {' < '.join(path + [folder])}")
        found = set()
        for name in direct[folder]:
            found.add(name)
            found |= close(name, path + [folder])
        closed[folder] = found
        return found

    for folder in direct:
        close(folder, [])
    return closed


def folder_of(relative):
    """The layer a path in the repository belongs to: src/X, sim/X, tests/X, bench or fuzz."""
    parts = relative.split("/")
    if parts[0] in ("bench", "fuzz"):
        return parts[0]
    return "/".join(parts[:2]) if len(parts) > 2 else None


def included_folder(name):
    """The layer an include names; None for a file beside the includer or one outside the tree."""
    first = name.split("/")[0]
    if first in tops:
        return folder_of(name)
    if "/" in name and (root / "src" / first).is_dir():
        return "src/" + first  # the plug-in's own includes are relative to src/
    return None


def main():
    closed = stands_on(read_layers())
    include = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
    faults = []
    files = sorted(p for top in tops for p in (root / top).rglob("*") if p.suffix in (".cpp", ".h"))
    for path in files:
        relative = path.relative_to(root).as_posix()
        folder = folder_of(relative)
        if folder not in closed:
            faults.append(f"{relative}: its folder {folder} has no line in the layers of {doc.name}")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), start=1):
            found = include.match(line)
            if not found:
                continue
            target = included_folder(found.group(1))
            if target is None or target == folder or target in closed[folder]:
                continue
            faults.append(f"{relative}:{number}: includes {found.group(1)}, but {folder} does not stand on "
                          f"{target}: the include runs back up the layers of docs/architecture.md")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers: move the code down a layer, or change the "
              "layers in docs/architecture.md if the design really changed")
        return 1
    print(f"the includes of {len(files)} files keep the layers of docs/architecture.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
