#!/usr/bin/env python3
"""Checks that dependencies run one way, from the bottom layer up.

Each library folder sits on a layer. A library may include headers of, name
classes of (forward declarations), and link only libraries on layers below
its own; the tests of a library may use only that library, the layers below
it and the shared test support. The program folders (app/, cli/, qml/,
resources/) sit on top and may use everything.

Inside one library, its headers may not include each other in a circle: a
header that (through others) includes itself cannot be read on its own, and
the order of the includes decides what compiles.

Exits with status 1 and one line per fault when a source file includes a
header or declares a class of a library on its own layer or above, a
CMakeLists.txt links such a library, or the headers of a library include
each other in a cycle (the line names the files of the cycle in order). Run
it from anywhere: scripts/check-layers.py [root]. With --self-test it runs
itself on made-up trees in a temporary folder and checks what it finds.
"""

import pathlib
import re
import sys
import tempfile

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


def include_graph(root, folder):
    """Maps each header of a library folder (a path relative to root) to the
    headers of the same folder it includes. An include is looked for beside
    the including file, then below the folder, then by its file name."""
    base = root / folder
    headers = sorted(base.rglob("*.h"))
    by_name = {}
    for path in headers:
        by_name.setdefault(path.name, []).append(path)
    graph = {}
    for path in headers:
        text = path.read_text(encoding="utf-8", errors="replace")
        edges = []
        for named in INCLUDE.findall(text):
            target = None
            for candidate in (path.parent / named, base / named):
                if candidate.is_file() and candidate.suffix == ".h":
                    target = candidate.resolve()
                    break
            if target is None:
                same_name = by_name.get(pathlib.PurePosixPath(named).name, [])
                if len(same_name) == 1:
                    target = same_name[0].resolve()
            if target is not None and base.resolve() in target.parents:
                edges.append(target.relative_to(root.resolve()).as_posix())
        graph[path.resolve().relative_to(root.resolve()).as_posix()] = sorted(set(edges))
    return graph


def strongly_connected(graph):
    """The strongly connected parts of graph (Tarjan), each a sorted list."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    parts = []
    counter = [0]

    def visit(node):
        # Iterative, so a long include chain does not reach the recursion limit.
        work = [(node, iter(graph.get(node, [])))]
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        while work:
            current, edges = work[-1]
            advanced = False
            for nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(graph.get(nxt, []))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[current] = min(low[current], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[current])
            if low[current] == index[current]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == current:
                        break
                parts.append(sorted(part))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return parts


def one_cycle(graph, part):
    """A shortest path through part from its first file back to that file."""
    members = set(part)
    start = part[0]
    previous = {start: None}
    queue = [start]
    while queue:
        current = queue.pop(0)
        for nxt in graph.get(current, []):
            if nxt == start:
                path = [current]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if nxt in members and nxt not in previous:
                previous[nxt] = current
                queue.append(nxt)
    return part + [start]


def check_cycles(root, folder, faults):
    """Reports every include cycle among the headers of one library folder."""
    graph = include_graph(root, folder)
    for part in strongly_connected(graph):
        if len(part) == 1 and part[0] not in graph.get(part[0], []):
            continue
        cycle = one_cycle(graph, part)
        faults.append(f"{folder}/: include cycle " + " -> ".join(cycle))


def check(root):
    """Every fault of the tree at root, one line each."""
    owners = header_owners(root)
    faults = []
    for library in LAYERS:
        if not (root / library).is_dir():
            faults.append(f"{library}/: missing")
            continue
        check_includes(root, library, library, owners, faults)
        check_links(root, root / library / "CMakeLists.txt", library, faults)
        check_cycles(root, library, faults)
        tests = root / "tests" / library
        if tests.is_dir():
            fixtures = frozenset(p.name for p in tests.rglob("*.h"))
            check_includes(root, f"tests/{library}", library, owners, faults, fixtures)
            check_links(root, tests / "CMakeLists.txt", library, faults)
    return faults


def write_tree(root, files):
    """Makes every library folder below root and writes files (path: text)."""
    for folder in LAYERS:
        (root / folder).mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def self_test():
    """Runs the checks on made-up trees and compares what they find."""
    cases = [
        ("a clean tree", {
            "jobs/Session.h": '#include "Item.h"\n#include "Platform.h"\n',
            "jobs/Item.h": "#pragma once\n",
            "jobs/Session.cpp": '#include "Session.h"\n#include "Item.h"\n',
            "platform/Platform.h": "#pragma once\n",
        }, []),
        ("two headers including each other", {
            "jobs/Session.h": '#include "Item.h"\n',
            "jobs/Item.h": '#include "Session.h"\n',
        }, ["jobs/: include cycle jobs/Item.h -> jobs/Session.h -> jobs/Item.h"]),
        ("a cycle of three through a subfolder", {
            "export/A.h": '#include "internal/B.h"\n',
            "export/internal/B.h": '#include "C.h"\n',
            "export/C.h": '#include "A.h"\n',
            "export/D.h": '#include "A.h"\n',
        }, ["export/: include cycle export/A.h -> export/internal/B.h -> export/C.h -> export/A.h"]),
        ("a header including itself", {
            "net/Http.h": '#include "Http.h"\n',
        }, ["net/: include cycle net/Http.h -> net/Http.h"]),
        ("sources in a circle are no header cycle", {
            "storage/Db.h": "#pragma once\n",
            "storage/Db.cpp": '#include "Db.h"\n',
        }, []),
        ("a layer fault next to a cycle", {
            "platform/P.h": '#include "Session.h"\n',
            "jobs/Session.h": '#include "Item.h"\n',
            "jobs/Item.h": '#include "Session.h"\n',
        }, ["platform/P.h: uses Session.h from jobs/ (layer 2), above or beside platform/ (layer 0)",
            "jobs/: include cycle jobs/Item.h -> jobs/Session.h -> jobs/Item.h"]),
    ]
    failed = 0
    for name, files, expected in cases:
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            write_tree(root, files)
            found = check(root)
        if sorted(found) != sorted(expected):
            failed += 1
            print(f"FAIL {name}: expected {expected}, found {found}")
        else:
            print(f"PASS {name}")
    return 1 if failed else 0


def main():
    args = sys.argv[1:]
    if args[:1] == ["--self-test"]:
        return self_test()
    default_root = pathlib.Path(__file__).resolve().parent.parent
    root = pathlib.Path(args[0]).resolve() if args else default_root
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s)")
        return 1
    print("layers: every library and its tests use only the layers below it, "
          "and no library's headers include each other in a cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
