#!/usr/bin/env python3
"""Checks the shape of the source tree and says where it is broken.

1. Only src/Platform includes the system's C libraries (OpenCV, FFmpeg, XCB/X11, PulseAudio, AT-SPI
   and GLib, PocketSphinx, PipeWire, libevdev, POSIX file calls), directly or through a header of ours that does.
2. The records' targets drag in no Qt, QCoro, FFmpeg or OpenCV through their link interfaces, and
   the targets of frame evaluation and composition (--pure) no Qt, QCoro, FFmpeg or PulseAudio
   (read from the link graph that CMake writes at configure time).
3. No two target folders (a folder with its own CMakeLists.txt, its sub-folders included) include
   each other's headers in a cycle.
4. Every include between two folders is an edge of the allowed-edges table below (the layers of the
   design: Core at the bottom, then Platform, the records, the engines, view models and the
   application's state, widgets and the composition root, Shell, at the top). Two faults are named on
   their own: Core reaching up, and a widget (Views, DesignSystem) including an engine or a store.
5. A widget file (Views) reaches no engine, store, UserDefaults, AppState or Platform header (imaging
   aside) through the application's headers (App) either: it holds a narrow view model instead.
6. Only the composition root (Shell) calls a shared() instance or the standard user defaults; the
   rest is handed what it uses.

Usage: check-structure.py --src SRC --links LINK_GRAPH --records TARGET... [--pure TARGET...]
Prints one line per fault and exits 1 when there is any.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

PLATFORM_ONLY = [
    ("OpenCV", r"opencv2?/"),
    ("FFmpeg", r"lib(avcodec|avformat|avutil|avfilter|avdevice|swscale|swresample|postproc)/"),
    ("XCB/X11", r"(xcb|X11|xkbcommon)/"),
    ("PulseAudio", r"pulse/"),
    ("AT-SPI", r"(atspi/|at-spi-2\.0/|glib\.h$|glib/|glib-object\.h$|gio/)"),
    ("PocketSphinx", r"(pocketsphinx|sphinxbase)"),
    ("PipeWire", r"(pipewire/|spa/)"),
    ("libevdev", r"libevdev/"),
    ("POSIX files", r"(unistd\.h|fcntl\.h|dirent\.h|ftw\.h|glob\.h|sys/|linux/)"),
]
PLATFORM_ONLY = [(family, re.compile("^" + pattern)) for family, pattern in PLATFORM_ONLY]

# What a record's target may never reach: reading a record drags in no Qt, thread pool or media library.
RECORD_FORBIDDEN = re.compile(r"^(Qt[0-9]*::|QCoro|PkgConfig::FFMPEG$|OpenCV|vorlane_async$)")
# What frame evaluation and composition may never reach: no Qt, no FFmpeg, no PulseAudio (OpenCV is
# its image library).
PURE_FORBIDDEN = re.compile(r"^(Qt[0-9]*::|QCoro|PkgConfig::FFMPEG$|PkgConfig::VORLANE_PULSE$|vorlane_async$)")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# The folders whose sub-folders are folders of their own in the table ("Render/Preview"); a file
# directly in one of them belongs to the folder itself ("Render").
SPLIT_FOLDERS = {"Core", "Platform", "Timeline", "Generators", "Project", "Render", "Take", "ViewModels", "Views",
                 "DesignSystem", "App"}

RECORDS = ["Models", "Timeline", "Timeline/*", "Project", "Generators", "Generators/*"]
KIT = ["Core", "Core/Async"]

# Which folders a folder's files may include (besides its own). "X/*" stands for every sub-folder of X.
ALLOWED_EDGES = {
    "Core": [],
    "Core/*": ["Core"],
    "Platform": KIT + ["Platform/*"],
    "Platform/*": KIT + ["Platform", "Platform/*"],
    # Records: standard C++ over Core; Platform only for the huge-page hint and the text layer.
    "Models": ["Core", "Platform/Memory", "Platform/Text"],
    "Timeline": ["Core"],
    "Timeline/*": ["Core", "Timeline"],
    "Generators": ["Core", "Models", "Timeline", "Platform/Memory", "Platform/Text", "Generators/*"],
    "Generators/*": ["Core", "Models", "Timeline", "Platform/Memory", "Platform/Text", "Generators", "Generators/*"],
    "Project": ["Core", "Models", "Timeline", "Platform/Text"],
    # Engines and stores.
    "Project/Managers": KIT + RECORDS + ["Platform", "Platform/*"],
    "Analysis": KIT + RECORDS + ["Platform/Imaging", "Platform/Media"],
    "Render": ["Core"] + RECORDS + ["Platform/Imaging"],
    "Render/Audio": KIT + RECORDS + ["Render", "Platform", "Platform/*"],
    "Render/Camera": KIT + RECORDS + ["Render", "Platform/Imaging", "Platform/Media"],
    "Render/Preview": KIT + RECORDS + ["Render", "Render/Audio", "Render/Camera", "Platform", "Platform/*"],
    "Render/Export": KIT + RECORDS + ["Render", "Render/Audio", "Render/Camera", "Platform", "Platform/*"],
    "Take/*": KIT + RECORDS + ["Take/*", "Platform", "Platform/*"],
    "Voice": KIT + RECORDS + ["Render/Audio", "Platform", "Platform/*"],
    # View models: Qt Core over the engines and stores.
    "ViewModels": KIT + RECORDS + ["Project/Managers", "Analysis", "Render", "Render/*", "Take/*", "Voice", "Platform",
                                   "Platform/*", "ViewModels/*"],
    "ViewModels/*": KIT + RECORDS + ["Project/Managers", "Analysis", "Render", "Render/*", "Take/*", "Voice",
                                     "Platform", "Platform/*", "ViewModels", "ViewModels/*"],
    # The application's state and flows (Qt Core): over the engines, stores and view models, below
    # the widgets.
    "App": KIT + RECORDS + ["Project/Managers", "Analysis", "Render", "Render/*", "Take/*", "Voice", "Platform",
                            "Platform/*", "ViewModels", "ViewModels/*", "App/*"],
    "App/*": KIT + RECORDS + ["Project/Managers", "Analysis", "Render", "Render/*", "Take/*", "Voice", "Platform",
                              "Platform/*", "ViewModels", "ViewModels/*", "App", "App/*"],
    # Widgets: a view model, DesignSystem controls, records and an Image; the application's state
    # objects for the shell's own views (rule 5 says what they may not bring along).
    "DesignSystem": ["Core", "DesignSystem/*", "Platform", "Platform/Desktop", "Platform/Imaging"],
    "DesignSystem/*": ["Core", "DesignSystem", "DesignSystem/*", "Platform/Imaging"],
    "Views": KIT + RECORDS + ["ViewModels", "ViewModels/*", "DesignSystem", "DesignSystem/*", "Platform/Imaging", "App",
                              "App/*", "Views/*"],
    # The canvas editors place their boxes with the composition's own geometry (no engine).
    "Views/*": KIT + RECORDS + ["ViewModels", "ViewModels/*", "DesignSystem", "DesignSystem/*", "Platform/Imaging",
                                "App", "App/*", "Views", "Views/*", "Render"],
    # The composition root: everything.
    "Shell": ["*"],
}
WIDGETS = ["Views", "Views/*", "DesignSystem", "DesignSystem/*"]
ENGINES = ["Render/Preview", "Render/Export", "Render/Audio", "Render/Camera", "Take/*", "Project/Managers", "Voice", "Analysis"]

# Includes that break the table today and are on their way out, each with what removes it.
KNOWN_EXCEPTIONS = set()

# Rule 5: what a widget file never reaches through the application's headers.
WIDGET_FILES = ["Views", "Views/*"]
APP = ["App", "App/*"]
WIDGET_FORBIDDEN_NAMES = {"UserDefaults.h": "the user defaults", "AppState.h": "the application state"}

# Widget files that still reach what rule 5 forbids, while their screens get view models of their
# own. The list only shrinks: a file leaves it once its widgets hold a narrow view model (it is empty).
WIDGET_REACH_PENDING = set()

# Rule 6: the folder that makes the engines and stores and hands them down.
ROOT = "Shell"
SHARED_CALL = re.compile(r"\b(?:([A-Z]\w*)::shared|(UserDefaults)::standard)\s*\(")

# Calls of a shared instance below the root that are still to be handed in from the root, each
# (file, type) with what removes it. The list only shrinks (it is empty).
SHARED_CALLS_PENDING = {}


def source_files(src):
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".h", ".hpp", ".cpp")):
                yield os.path.join(folder, name)


def read_includes(src):
    """Per file (relative to src): [(line number, included name, our file it resolves to or None)]."""
    includes = {}
    for path in source_files(src):
        rel = os.path.relpath(path, src)
        found = []
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(2)
                ours = None
                candidates = [os.path.join(os.path.dirname(rel), name)] if match.group(1) == '"' else []
                for candidate in candidates + [name]:
                    candidate = os.path.normpath(candidate)
                    if os.path.isfile(os.path.join(src, candidate)):
                        ours = candidate
                        break
                found.append((number, name, ours))
        includes[rel] = found
    return includes


def in_platform(rel):
    return rel.split(os.sep)[0] == "Platform"


def platform_only_faults(includes):
    """Files outside Platform that include a Platform-only header, themselves or through a Platform
    header (one of ours outside Platform that does is named on its own)."""
    faults = []
    reached_cache = {}

    def reached(rel, visiting):
        # [(family, chain)] of Platform-only headers this file reaches through Platform's headers.
        if rel in reached_cache:
            return reached_cache[rel]
        visiting.add(rel)
        result = []
        for number, name, ours in includes.get(rel, []):
            if ours is None:
                for family, pattern in PLATFORM_ONLY:
                    if pattern.search(name):
                        result.append((family, [f"{rel}:{number} <{name}>"]))
            elif in_platform(ours) and ours not in visiting:
                for family, chain in reached(ours, visiting):
                    result.append((family, [f"{rel}:{number}"] + chain))
        visiting.discard(rel)
        reached_cache[rel] = result
        return result

    for rel in sorted(includes):
        if in_platform(rel):
            continue
        for family, chain in reached(rel, set()):
            faults.append(f"{family} outside Platform: " + " -> ".join(chain))
    return faults


def target_folder(rel, src):
    folder = os.path.dirname(rel)
    while folder and not os.path.isfile(os.path.join(src, folder, "CMakeLists.txt")):
        folder = os.path.dirname(folder)
    return folder or "."


def cycle_faults(includes, src):
    edges = defaultdict(dict)  # folder -> {folder: first "file:line" that includes it}
    for rel, found in sorted(includes.items()):
        here = target_folder(rel, src)
        for number, _, ours in found:
            if ours is None:
                continue
            there = target_folder(ours, src)
            if there != here:
                edges[here].setdefault(there, f"{rel}:{number}")

    # Tarjan's strongly connected components, iteratively.
    index, low, stack, on_stack, components = {}, {}, [], set(), []
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges[root])))]
        index[root] = low[root] = len(index)
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    components.append(sorted(component))

    faults = []
    for component in components:
        # The shortest cycle through the component's first folder, each step with a file that takes it.
        members = set(component)
        start = component[0]
        came_from = {}
        pending = [start]
        while pending and start not in came_from:
            folder = pending.pop(0)
            for there in sorted(edges[folder]):
                if there in members and there not in came_from:
                    came_from[there] = folder
                    pending.append(there)
        cycle = [start]
        while len(cycle) == 1 or cycle[-1] != start:
            cycle.append(came_from[cycle[-1]])
        cycle.reverse()
        steps = [f"{a} -> {b} ({edges[a][b]})" for a, b in zip(cycle, cycle[1:])]
        faults.append("include cycle between " + ", ".join(component) + ": " + "; ".join(steps))
    return faults


def table_folder(rel):
    """The folder of the allowed-edges table a file belongs to."""
    parts = rel.split(os.sep)
    if len(parts) == 1:
        return parts[0]
    if parts[0] in SPLIT_FOLDERS and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0]


def matches(folder, patterns):
    for pattern in patterns:
        if pattern == "*" or pattern == folder:
            return True
        if pattern.endswith("/*") and folder.startswith(pattern[:-1]):
            return True
    return False


def allowed_targets(folder):
    if folder in ALLOWED_EDGES:
        return ALLOWED_EDGES[folder]
    top = folder.split("/")[0]
    return ALLOWED_EDGES.get(top + "/*") if "/" in folder else None


def edge_faults(includes):
    faults, seen = [], set()
    for rel, found in sorted(includes.items()):
        here = table_folder(rel)
        for number, _, ours in found:
            if ours is None:
                continue
            there = table_folder(ours)
            if there == here or (rel, ours) in KNOWN_EXCEPTIONS:
                continue
            where = f"{rel}:{number} includes {ours}"
            if matches(here, ["Core", "Core/*"]) and not matches(there, ["Core", "Core/*"]):
                faults.append(f"Core reaches up: {where}")
            elif matches(here, WIDGETS) and matches(there, ENGINES):
                faults.append(f"a widget includes an engine or a store: {where}")
            else:
                allowed = allowed_targets(here)
                if allowed is None:
                    if (here, None) not in seen:
                        seen.add((here, None))
                        faults.append(f"folder {here} is not in the allowed-edges table ({where})")
                elif not matches(there, allowed) and (here, there) not in seen:
                    seen.add((here, there))
                    faults.append(f"edge {here} -> {there} is not in the allowed-edges table ({where})")
    return faults


def widget_forbidden(rel):
    """What a widget may not reach in this file of ours, or None."""
    name = os.path.basename(rel)
    folder = table_folder(rel)
    if name in WIDGET_FORBIDDEN_NAMES and (matches(folder, APP) or matches(folder, ["Platform"])):
        return WIDGET_FORBIDDEN_NAMES[name]
    if matches(folder, ENGINES):
        return "an engine or a store"
    if matches(folder, ["Platform", "Platform/*"]) and folder != "Platform/Imaging":
        return "Platform beyond imaging"
    return None


def widget_reach_faults(includes, pending=None):
    """Widget files that reach a forbidden header through App's headers (or include AppState)."""
    pending = WIDGET_REACH_PENDING if pending is None else pending
    faults = []
    for rel in sorted(includes):
        if not matches(table_folder(rel), WIDGET_FILES) or rel in pending:
            continue
        # Breadth first through App's headers, so each forbidden header is named with its shortest chain.
        chains = {}
        pending_files = []
        for number, _, ours in includes[rel]:
            if ours is not None and matches(table_folder(ours), APP) and ours not in chains:
                chains[ours] = [f"{rel}:{number}"]
                pending_files.append(ours)
        named = set()
        while pending_files:
            here = pending_files.pop(0)
            what = widget_forbidden(here)
            if what and here not in named:
                named.add(here)
                faults.append(f"a widget reaches {what}: " + " -> ".join(chains[here] + [here]))
                continue
            if not matches(table_folder(here), APP):
                continue
            for number, _, ours in includes.get(here, []):
                if ours is None or ours in chains:
                    continue
                chains[ours] = chains[here] + [f"{here}:{number}"]
                if matches(table_folder(ours), APP) or widget_forbidden(ours):
                    pending_files.append(ours)
    return faults


def shared_call_faults(src, pending=None):
    """Calls of a shared instance outside the composition root (its own accessor's definition aside)."""
    pending = SHARED_CALLS_PENDING if pending is None else pending
    faults = []
    for path in source_files(src):
        rel = os.path.relpath(path, src)
        if rel.split(os.sep)[0] == ROOT:
            continue
        in_comment = False
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                code = line
                if in_comment:
                    if "*/" not in code:
                        continue
                    code = code.split("*/", 1)[1]
                    in_comment = False
                code = re.sub(r"/\*.*?\*/", " ", code)
                if "/*" in code:
                    in_comment = True
                    code = code.split("/*", 1)[0]
                code = code.split("//", 1)[0]
                for match in SHARED_CALL.finditer(code):
                    kind = match.group(1) or match.group(2)
                    # The accessor's own definition: "Type& Type::shared() {".
                    if re.search(r"\b%s\s*[&*]?\s*$" % kind, code[:match.start()]):
                        continue
                    if (rel, kind) in pending:
                        continue
                    call = "shared()" if match.group(1) else "standard()"
                    faults.append(f"a shared instance outside {ROOT}: {rel}:{number} calls {kind}::{call}")
    return faults


def read_link_graph(path):
    graph = {}
    with open(path, encoding="utf-8") as text:
        for line in text:
            parts = line.split()
            if parts:
                graph[parts[0]] = parts[1:]
    return graph


def record_link_faults(graph, records, forbidden=RECORD_FORBIDDEN, kind="records'"):
    faults = []
    for record in records:
        if record not in graph:
            faults.append(f"{record}: no such target in the link graph")
            continue
        via = {record: None}
        pending = [record]
        while pending:
            target = pending.pop(0)
            for link in graph.get(target, []):
                if link not in via:
                    via[link] = target
                    pending.append(link)
        for reached in sorted(via):
            # Name only the first forbidden target on each path, not everything behind it.
            if forbidden.search(reached) and not forbidden.search(via[reached]):
                chain = [reached]
                while via[chain[-1]] is not None:
                    chain.append(via[chain[-1]])
                faults.append(f"{kind} target links {reached}: " + " -> ".join(reversed(chain)))
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", required=True)
    parser.add_argument("--links", required=True)
    parser.add_argument("--records", nargs="+", required=True)
    parser.add_argument("--pure", nargs="*", default=[])
    args = parser.parse_args()

    includes = read_includes(args.src)
    faults = platform_only_faults(includes)
    faults += cycle_faults(includes, args.src)
    faults += edge_faults(includes)
    faults += widget_reach_faults(includes)
    faults += shared_call_faults(args.src)
    graph = read_link_graph(args.links)
    faults += record_link_faults(graph, args.records)
    faults += record_link_faults(graph, args.pure, PURE_FORBIDDEN, "frame composition's")
    for fault in faults:
        print(fault)
    print(f"{len(includes)} files, {len(args.records)} records' targets: "
          f"{len(faults)} fault{'s' if len(faults) != 1 else ''}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
