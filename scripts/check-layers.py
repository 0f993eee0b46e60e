#!/usr/bin/env python3
"""Checks that dependencies run one way, from the bottom layer up.

Each library folder sits on a layer. A library may include headers of, name
classes of (forward declarations), and link only libraries on layers below
its own; the tests of a library may use only that library, the layers below
it and the shared test support. The program folders (app/, cli/, qml/,
resources/) sit on top and may use everything.

Exits with status 1 and one line per fault when a source file includes a
header or declares a class of a library on its own layer or above, or a
CMakeLists.txt links such a library. Run it from anywhere: scripts/check-layers.py [root].
"""

import pathlib
import re
import sys

# Layer of each folder, bottom first. Folders on one layer are independent of
# each other.
LAYERS = {
    "platform": 0,
    "lexicrate": 0,
    "engine": 1,
    "dewarp": 1,
    "storage": 1,
    "net": 1,
    "languages": 2,
    "jobs": 2,
    "export": 3,
    "qml": 4,
    "resources": 4,
    "app": 4,
    "cli": 4,
}

# The top layer makes the programs: its folders may use each other.
PROGRAM_LAYER = 4

# The CMake target names (img2text::<name>) and the folder each comes from.
TARGETS = {name: name for name in LAYERS}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# A forward declaration "class Name;" names the class of the header Name.h.
FORWARD = re.compile(r'^\s*(?:class|struct)\s+(\w+)\s*;', re.MULTILINE)
LINK = re.compile(r"img2text::(\w+)")
SOURCE_SUFFIXES = {".h", ".cpp"}


def header_owners(root):
    """Maps a header's file name to the library folder that holds it."""
    owners = {}
    for folder in LAYERS:
        for path in (root / folder).rglob("*.h"):
            owners.setdefault(path.name, set()).add(folder)
    return owners


def sources(folder):
    return [p for p in folder.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file()]


def may_use(user, used):
    """True when a file of library user may use library used."""
    if used == user or LAYERS[used] < LAYERS[user]:
        return True
    return LAYERS[used] == LAYERS[user] == PROGRAM_LAYER


def check_includes(root, folder, library, owners, faults, local=frozenset()):
    """Reports every include in folder of a header whose library the given
    library may not use. Headers named in local are the folder's own (test
    fixtures)."""
    for path in sources(root / folder):
        text = path.read_text(encoding="utf-8", errors="replace")
        named = [pathlib.PurePosixPath(n).name for n in INCLUDE.findall(text)]
        named += [f"{cls}.h" for cls in FORWARD.findall(text)]
        for name in named:
            owning = owners.get(name, set())
            if name in local or library in owning:
                continue
            for owner in sorted(owning):
                if not may_use(library, owner):
                    faults.append(f"{path.relative_to(root)}: uses {name} from {owner}/ "
                                  f"(layer {LAYERS[owner]}), above or beside {library}/ "
                                  f"(layer {LAYERS[library]})")


def check_links(root, cmake, library, faults):
    if not cmake.is_file():
        return
    text = cmake.read_text(encoding="utf-8")
    for used in sorted(set(LINK.findall(text))):
        if used in TARGETS and not may_use(library, TARGETS[used]):
            faults.append(f"{cmake.relative_to(root)}: links img2text::{used} "
                          f"(layer {LAYERS[TARGETS[used]]}), above or beside {library}/ "
                          f"(layer {LAYERS[library]})")


def main():
    default_root = pathlib.Path(__file__).resolve().parent.parent
    root = pathlib.Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else default_root
    owners = header_owners(root)
    faults = []
    for library in LAYERS:
        if not (root / library).is_dir():
            faults.append(f"{library}/: missing")
            continue
        check_includes(root, library, library, owners, faults)
        check_links(root, root / library / "CMakeLists.txt", library, faults)
        tests = root / "tests" / library
        if tests.is_dir():
            fixtures = frozenset(p.name for p in tests.rglob("*.h"))
            check_includes(root, f"tests/{library}", library, owners, faults, fixtures)
            check_links(root, tests / "CMakeLists.txt", library, faults)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s)")
        return 1
    print("layers: every library and its tests use only the layers below it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
