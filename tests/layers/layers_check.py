#!/usr/bin/env python3
"""Checks that the libraries under src/ use each other in one direction.

Every #include of a source file under src/ and every library named on a
target_link_libraries line (or as $<TARGET_OBJECTS:...>) of a CMakeLists.txt
under src/ must reach a layer that RULES allows the file's own layer to use.
The platform-free layers include no Win32 header and link no Win32 library,
except in their platform seams (files named *_win32.*).

The folders directly under src/ (src/ui, with every layer inside it, counts
as one) go one way too: no folder uses one that uses it back, directly or
around a ring of folders, neither in the tree nor in what RULES allow.

    layers_check.py [ROOT]              check ROOT/src (default: this checkout)
    layers_check.py --self-test [ROOT]  copy ROOT/src, make each fault of
                                        FAULT_CASES in it and check that it is
                                        caught as written there

Exit status 0 when everything goes the right way; 1 with one line per fault,
naming the file, the line and what it reaches.
"""
import os
import re
import shutil
import sys
import tempfile

# The layers, lowest first: the folder under src/, whether the layer stays
# free of the platform, and the other layers it may use (a layer may always
# use itself), or a part of one of PARTS alone.
RULES = [
    # layer        folder          platform-free  may use
    ("model",      "model",        True,  []),
    ("imagefiles", "imagefiles",   True,  ["model"]),
    ("panels",     "panels",       True,  ["model"]),
    # The writer of the exports puts its files down with the file layer.
    ("export",     "export",       True,  ["model", "imagefiles"]),
    # The timing pictures (SVG text) from the model's values.
    ("drawing",    "drawing",      True,  ["model"]),
    # What the pages show, for every face of the program: no Win32.
    ("pagedesc",   "pagedesc",     True,  ["model", "resources/resource_ids.h"]),
    # The web server of 62811cli serve: sockets, and a browser to start.
    ("serve",      "serve",        False, ["model", "imagefiles", "panels", "export", "drawing",
                                           "pagedesc", "resources/resource_ids.h"]),
    ("cli",        "cli",          True,  ["model", "imagefiles", "panels", "export", "drawing",
                                           "serve"]),
    ("resources",  "resources",    False, []),
    ("framework",  "ui/framework", False, ["model", "imagefiles", "panels", "export", "pagedesc",
                                           "resources"]),
    ("pages",      "ui/pages",     False, ["framework", "pagedesc", "model", "panels",
                                           "resources"]),
    ("dialogs",    "ui/dialogs",   False, ["framework", "model", "imagefiles", "panels", "export",
                                           "resources"]),
    ("app",        "ui/app",       False, ["framework", "pages", "dialogs", "pagedesc", "model",
                                           "imagefiles", "panels", "export", "resources"]),
]

# Parts of a layer that another may use without the rest (a path under src/
# in a row of RULES): the file, and the library that carries it alone.
PARTS = {
    # Plain #defines, for the C++ sources and the resource script alike.
    "resources/resource_ids.h": "qvd_resource_ids",
}

# Where the compiler looks for "..." and <...> after the including folder:
# src/ (every library's include directory) and src/resources (resource_ids.h).
INCLUDE_ROOTS = ["", "resources"]

# Files under src/ outside every layer: the list of the subfolders.
OUTSIDE_LAYERS = ["CMakeLists.txt"]

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".rc")
PLATFORM_SEAM = re.compile(r"_win32\.[^./]+$")
WIN32_HEADERS = {
    "windows.h", "windef.h", "winbase.h", "winuser.h", "wingdi.h", "winnt.h", "winreg.h",
    "commctrl.h", "commdlg.h", "dlgs.h", "shellapi.h", "shlwapi.h", "shlobj.h", "objbase.h",
    "ole2.h", "winsock2.h", "ws2tcpip.h",
}
WIN32_LIBRARIES = {
    "kernel32", "user32", "gdi32", "comctl32", "comdlg32", "shell32", "shlwapi", "version",
    "advapi32", "ole32", "oleaut32", "uuid", "ws2_32", "winmm",
}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE",
                 "LINK_INTERFACE_LIBRARIES", "debug", "optimized", "general"}

INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CMAKE_COMMAND = re.compile(r"\b(add_library|add_executable|target_link_libraries|target_sources)"
                           r"\s*\(([^)]*)\)", re.IGNORECASE)
TARGET_OBJECTS = re.compile(r"\$<TARGET_OBJECTS:([^>]+)>")

LAYERS = {name: (folder, uses, free) for name, folder, free, uses in RULES}


def layer_of(path):
    """The layer of a path relative to src/ (with '/'), or None."""
    best = None
    for name, (folder, _, _) in LAYERS.items():
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(LAYERS[best][0]):
                best = name
    return best


def may_use(layer, other):
    return other == layer or other in LAYERS[layer][1]


def may_use_part(layer, path=None, library=None):
    """Whether layer may use the file at path, or the library, as a part of
    PARTS that its row names."""
    return any(use in PARTS and (use == path or PARTS[use] == library)
               for use in LAYERS[layer][1])


def allowed_text(layer):
    uses = LAYERS[layer][1]
    return "%s may use %s" % (layer, ", ".join(uses) if uses else "no other layer")


def norm(path):
    return os.path.normpath(path).replace(os.sep, "/")


def resolve_include(src, including, spelled, quoted):
    """Where an include leads, relative to src/: (path, exists), or None for
    a header of the system or of the build (no layer folder in its name)."""
    here = os.path.dirname(including)
    bases = ([here] if quoted else []) + INCLUDE_ROOTS
    for base in bases:
        candidate = norm(os.path.join(base, spelled))
        if os.path.isfile(os.path.join(src, candidate)):
            return candidate, True
    if quoted and ".." in spelled.split("/"):
        return norm(os.path.join(here, spelled)), False
    if layer_of(norm(spelled)) is not None:
        return norm(spelled), False
    return None


def top_folder(path):
    """The folder directly under src/ that holds path (relative to src/)."""
    return path.split("/")[0]


def note_use(uses, path, target, example):
    """Keeps the first example of path's folder using target's folder."""
    edge = (top_folder(path), top_folder(target))
    if edge[0] != edge[1]:
        uses.setdefault(edge, example)


def check_includes(src, path, layer, faults, uses):
    shown = "src/" + path
    seam = PLATFORM_SEAM.search(path) is not None
    with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
        for number, text in enumerate(f, 1):
            match = INCLUDE_LINE.match(text)
            if not match:
                continue
            quoted = match.group(1) == '"'
            spelled = ('"%s"' if quoted else "<%s>") % match.group(2)
            where = resolve_include(src, path, match.group(2), quoted)
            if where is None:
                name = match.group(2).split("/")[-1].lower()
                if LAYERS[layer][2] and not seam and name in WIN32_HEADERS:
                    faults.append("%s:%d: %s includes %s, a Win32 header, outside a platform "
                                  "seam (*_win32.*)" % (shown, number, layer, spelled))
                continue
            target, _ = where
            if target == ".." or target.startswith("../"):
                faults.append("%s:%d: %s includes %s, which lies outside src/"
                              % (shown, number, layer, spelled))
                continue
            note_use(uses, path, target, "%s:%d includes %s" % (shown, number, spelled))
            other = layer_of(target)
            if other is None:
                faults.append("%s:%d: %s includes %s, which lies in no layer"
                              % (shown, number, layer, spelled))
            elif not may_use(layer, other) and not may_use_part(layer, path=target):
                faults.append("%s:%d: %s includes %s (%s); %s"
                              % (shown, number, layer, spelled, other, allowed_text(layer)))


def cmake_commands(src, path):
    """(line, command, arguments) of each target command in a CMakeLists.txt."""
    with open(os.path.join(src, path), encoding="utf-8") as f:
        text = f.read()
    # Comments out, quoted text kept as it is; line ends kept for the numbers.
    text = re.sub(r'"(?:[^"\\]|\\.)*"|#[^\n]*',
                  lambda m: m.group(0) if m.group(0).startswith('"') else "", text)
    for match in CMAKE_COMMAND.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        yield line, match.group(1).lower(), match.group(2).split()


def check_links(src, cmake_files, faults, uses):
    defined = {}
    defined_in = {}
    for path, layer in cmake_files:
        for _, command, args in cmake_commands(src, path):
            if command in ("add_library", "add_executable") and args:
                defined[args[0]] = layer
                defined_in[args[0]] = path
    for path, layer in cmake_files:
        shown = "src/" + path
        for line, command, args in cmake_commands(src, path):
            if not args:
                continue
            target = args[0]
            owner = defined.get(target, layer)
            if owner != layer:
                faults.append("%s:%d: sets what %s (%s) uses; that belongs beside the target"
                              % (shown, line, target, owner))
            used = []
            for arg in args[1:]:
                used += TARGET_OBJECTS.findall(arg)
                if command == "target_link_libraries" and not (
                        arg in LINK_KEYWORDS or arg.startswith(("$", "-"))):
                    used.append(arg)
            for name in used:
                other = defined.get(name)
                if other is not None:
                    note_use(uses, defined_in.get(target, path), defined_in[name],
                             "%s:%d links %s" % (shown, line, name))
                    if not may_use(owner, other) and not may_use_part(owner, library=name):
                        faults.append("%s:%d: %s (%s) links %s (%s); %s"
                                      % (shown, line, target, owner, name, other,
                                         allowed_text(owner)))
                elif name.startswith("qvd_"):
                    faults.append("%s:%d: %s (%s) links %s, which no CMakeLists.txt in src/ "
                                  "defines" % (shown, line, target, owner, name))
                elif LAYERS[owner][2] and name.lower() in WIN32_LIBRARIES:
                    faults.append("%s:%d: %s (%s) links %s, a Win32 library"
                                  % (shown, line, target, owner, name))


def find_ring(uses):
    """A ring of folders that use one another (a list that starts at its
    first name in sorted order, each using the next and the last the first),
    or None. Of the rings through the folder found first, the shortest."""
    graph = {}
    for a, b in sorted(uses):
        graph.setdefault(a, []).append(b)
    for start in sorted(graph):
        # Breadth first from start: the shortest way back to it.
        came_from = {start: None}
        queue = [start]
        while queue:
            here = queue.pop(0)
            for there in graph.get(here, []):
                if there == start:
                    ring = [here]
                    while came_from[ring[-1]] is not None:
                        ring.append(came_from[ring[-1]])
                    ring.reverse()
                    first = ring.index(min(ring))
                    return ring[first:] + ring[:first]
                if there not in came_from:
                    came_from[there] = here
                    queue.append(there)
    return None


def ring_text(ring):
    names = ["src/" + folder for folder in ring]
    if len(names) == 2:
        return "%s and %s use each other" % tuple(names)
    return "%s and %s use one another in a ring" % (", ".join(names[:-1]), names[-1])


def check_folders(uses, faults):
    """Every ring of folders that the tree's includes and links make, one at
    a time: a ring is reported, its uses are set aside, and the rest is
    searched again."""
    uses = dict(uses)
    while True:
        ring = find_ring(uses)
        if ring is None:
            return
        steps = list(zip(ring, ring[1:] + ring[:1]))
        faults.append("%s: %s" % (ring_text(ring), "; ".join(uses[step] for step in steps)))
        for step in steps:
            del uses[step]


def check_rules(rules):
    """The rings of folders that RULES would allow, each with the rows that
    allow it."""
    folders = {name: folder for name, folder, _, _ in rules}  # a part is its own path
    uses = {}
    for name, folder, _, used in rules:
        for other in used:
            target = folders.get(other, other)
            note_use(uses, folder, target, "%s may use %s" % (name, other))
    faults = []
    ring = find_ring(uses)
    while ring is not None:
        steps = list(zip(ring, ring[1:] + ring[:1]))
        faults.append("tests/layers/layers_check.py: RULES let %s: %s"
                      % (ring_text(ring), "; ".join(uses[step] for step in steps)))
        for step in steps:
            del uses[step]
        ring = find_ring(uses)
    return faults


def check(src):
    """The faults of the tree at src (the src/ folder): those of RULES, then
    the files' in file order, then the rings of folders."""
    faults = check_rules(RULES)
    cmake_files = []
    uses = {}
    for folder, subfolders, files in os.walk(src):
        subfolders.sort()
        for name in sorted(files):
            path = norm(os.path.relpath(os.path.join(folder, name), src))
            if not (name.endswith(SOURCE_SUFFIXES) or name == "CMakeLists.txt"):
                continue
            if path in OUTSIDE_LAYERS:
                continue
            layer = layer_of(path)
            if layer is None:
                faults.append("src/%s: lies in no layer's folder (RULES of "
                              "tests/layers/layers_check.py)" % path)
            elif name == "CMakeLists.txt":
                cmake_files.append((path, layer))
            else:
                check_includes(src, path, layer, faults, uses)
    check_links(src, cmake_files, faults, uses)
    check_folders(uses, faults)
    return faults


# The self-test: each case adds one line at the top of one file of a copy of
# src/ (a file that does not exist is made) and names every fault that the
# check must then report, exactly; an expected fault that ends in ": ..."
# stands for every fault that begins with what comes before the "...".
FAULT_CASES = [
    ("model/hal_struct.cpp", '#include "imagefiles/config_file.h"',
     ['src/model/hal_struct.cpp:1: model includes "imagefiles/config_file.h" (imagefiles); '
      'model may use no other layer',
      "src/imagefiles and src/model use each other: ..."]),
    ("export/banner.cpp", "#include <windows.h>",
     ["src/export/banner.cpp:1: export includes <windows.h>, a Win32 header, outside a "
      "platform seam (*_win32.*)"]),
    ("cli/main.cpp", '#include "ui/framework/program.h"',
     ['src/cli/main.cpp:1: cli includes "ui/framework/program.h" (framework); cli may use '
      'model, imagefiles, panels, export, drawing, serve']),
    ("ui/framework/tooltips.cpp", '#include "ui/pages/pages.h"',
     ['src/ui/framework/tooltips.cpp:1: framework includes "ui/pages/pages.h" (pages); '
      'framework may use model, imagefiles, panels, export, pagedesc, resources']),
    ("ui/framework/program.cpp", '#include "../app/main_window.h"',
     ['src/ui/framework/program.cpp:1: framework includes "../app/main_window.h" (app); '
      'framework may use model, imagefiles, panels, export, pagedesc, resources']),
    ("ui/pages/page_general.cpp", '#include "ui/dialogs/about_box.h"',
     ['src/ui/pages/page_general.cpp:1: pages includes "ui/dialogs/about_box.h" (dialogs); pages '
      'may use framework, pagedesc, model, panels, resources']),
    ("ui/pages/page_clocks.cpp", '#include "../../../tests/ui/gui_fixture.h"',
     ['src/ui/pages/page_clocks.cpp:1: pages includes "../../../tests/ui/gui_fixture.h", which '
      'lies outside src/']),
    ("ui/dialogs/about_box.cpp", '#include "ui/pages/register_rows.h"',
     ['src/ui/dialogs/about_box.cpp:1: dialogs includes "ui/pages/register_rows.h" (pages); '
      'dialogs may use framework, model, imagefiles, panels, export, resources']),
    ("ui/helpers.cpp", "// A file beside the layers.",
     ["src/ui/helpers.cpp: lies in no layer's folder (RULES of tests/layers/layers_check.py)"]),
    ("ui/framework/CMakeLists.txt", "target_link_libraries(qvd_framework PUBLIC qvd_pages)",
     ["src/ui/framework/CMakeLists.txt:1: qvd_framework (framework) links qvd_pages (pages); "
      "framework may use model, imagefiles, panels, export, pagedesc, resources"]),
    ("ui/pages/CMakeLists.txt", "target_link_libraries(qvd_pages PUBLIC qvd_dialogs)",
     ["src/ui/pages/CMakeLists.txt:1: qvd_pages (pages) links qvd_dialogs (dialogs); pages may "
      "use framework, pagedesc, model, panels, resources"]),
    ("ui/app/CMakeLists.txt", "target_link_libraries(qvd_pages PUBLIC qvd_app)",
     ["src/ui/app/CMakeLists.txt:1: sets what qvd_pages (pages) uses; that belongs beside the "
      "target",
      "src/ui/app/CMakeLists.txt:1: qvd_pages (pages) links qvd_app (app); pages may use "
      "framework, pagedesc, model, panels, resources"]),
    ("ui/dialogs/CMakeLists.txt", "target_link_libraries(qvd_dialogs PUBLIC qvd_ui)",
     ["src/ui/dialogs/CMakeLists.txt:1: qvd_dialogs (dialogs) links qvd_ui, which no "
      "CMakeLists.txt in src/ defines"]),
    ("model/CMakeLists.txt", "target_link_libraries(qvd_model PUBLIC user32)",
     ["src/model/CMakeLists.txt:1: qvd_model (model) links user32, a Win32 library"]),
    # The drawings stand on the model alone and stay free of the platform.
    ("drawing/timing_svg.h", '#include "export/export_file.h"',
     ['src/drawing/timing_svg.h:1: drawing includes "export/export_file.h" (export); drawing '
      'may use model']),
    ("drawing/svg_canvas.cpp", "#include <windows.h>",
     ["src/drawing/svg_canvas.cpp:1: drawing includes <windows.h>, a Win32 header, outside a "
      "platform seam (*_win32.*)"]),
    # The web server stands below the command line that starts it.
    ("serve/api.cpp", '#include "cli/cli_common.h"',
     ['src/serve/api.cpp:1: serve includes "cli/cli_common.h" (cli); serve may use model, '
      'imagefiles, panels, export, drawing, pagedesc, resources/resource_ids.h',
      "src/cli and src/serve use each other: ..."]),
    ("cli/CMakeLists.txt", "add_executable(cli_probe probe.cpp $<TARGET_OBJECTS:qvd_resources>)",
     ["src/cli/CMakeLists.txt:1: cli_probe (cli) links qvd_resources (resources); cli may use "
      "model, imagefiles, panels, export, drawing, serve"]),
    # The page descriptions take resource_ids.h and its library, nothing else
    # of the resources, and stay free of Win32 and of the windows.
    ("pagedesc/page_desc.h", '#include "resources/62811CFG.rc"',
     ['src/pagedesc/page_desc.h:1: pagedesc includes "resources/62811CFG.rc" (resources); '
      'pagedesc may use model, resources/resource_ids.h']),
    ("pagedesc/CMakeLists.txt", "target_link_libraries(qvd_pagedesc INTERFACE qvd_resources)",
     ["src/pagedesc/CMakeLists.txt:1: qvd_pagedesc (pagedesc) links qvd_resources (resources); "
      "pagedesc may use model, resources/resource_ids.h"]),
    ("pagedesc/panel_desc.h", "#include <windows.h>",
     ["src/pagedesc/panel_desc.h:1: pagedesc includes <windows.h>, a Win32 header, outside a "
      "platform seam (*_win32.*)"]),
    ("pagedesc/CMakeLists.txt", "target_link_libraries(qvd_pagedesc INTERFACE user32)",
     ["src/pagedesc/CMakeLists.txt:1: qvd_pagedesc (pagedesc) links user32, a Win32 library"]),
    ("pagedesc/page_table.h", '#include "ui/pages/pages.h"',
     ['src/pagedesc/page_table.h:1: pagedesc includes "ui/pages/pages.h" (pages); pagedesc may '
      'use model, resources/resource_ids.h',
      "src/pagedesc and src/ui use each other: ..."]),
    ("panels/panel_list.cpp", '#include "pagedesc/page_table.h"',
     ['src/panels/panel_list.cpp:1: panels includes "pagedesc/page_table.h" (pagedesc); panels '
      'may use model']),
]


# Rings of folders need a line in each folder of the ring: each case adds its
# lines as FAULT_CASES does, all at once. The folders of these rings use none
# of the others in the tree, so every step of a ring is one of the lines put in.
RING_CASES = [
    ([("export/banner.cpp", '#include "panels/panel_list.h"'),
      ("panels/panel_list.cpp", '#include "export/banner.h"')],
     ['src/export/banner.cpp:1: export includes "panels/panel_list.h" (panels); export may use '
      'model, imagefiles',
      'src/panels/panel_list.cpp:1: panels includes "export/banner.h" (export); panels may use '
      'model',
      'src/export and src/panels use each other: src/export/banner.cpp:1 includes '
      '"panels/panel_list.h"; src/panels/panel_list.cpp:1 includes "export/banner.h"']),
    ([("export/CMakeLists.txt", "target_link_libraries(qvd_export PUBLIC qvd_panels)"),
      ("panels/CMakeLists.txt", "target_link_libraries(qvd_panels PUBLIC qvd_export)")],
     ["src/export/CMakeLists.txt:1: qvd_export (export) links qvd_panels (panels); export may "
      "use model, imagefiles",
      "src/panels/CMakeLists.txt:1: qvd_panels (panels) links qvd_export (export); panels may "
      "use model",
      "src/export and src/panels use each other: src/export/CMakeLists.txt:1 links qvd_panels; "
      "src/panels/CMakeLists.txt:1 links qvd_export"]),
    ([("export/banner.cpp", '#include "panels/panel_list.h"'),
      ("panels/panel_list.cpp", '#include "resource_ids.h"'),
      ("resources/62811CFG.rc", '#include "export/banner.h"')],
     ['src/export/banner.cpp:1: export includes "panels/panel_list.h" (panels); export may use '
      'model, imagefiles',
      'src/panels/panel_list.cpp:1: panels includes "resource_ids.h" (resources); panels may use '
      'model',
      'src/resources/62811CFG.rc:1: resources includes "export/banner.h" (export); resources may '
      'use no other layer',
      'src/export, src/panels and src/resources use one another in a ring: '
      'src/export/banner.cpp:1 includes "panels/panel_list.h"; src/panels/panel_list.cpp:1 '
      'includes "resource_ids.h"; src/resources/62811CFG.rc:1 includes "export/banner.h"']),
]

# Tables that the check of RULES must refuse: the rows of the pages as they
# stood in src/pages, beside src/ui, while the application used them.
RULES_CASES = [
    ([("framework", "ui/framework", False, ["model"]),
      ("pages", "pages", False, ["framework", "model"]),
      ("app", "ui/app", False, ["framework", "pages", "model"])],
     ["tests/layers/layers_check.py: RULES let src/pages and src/ui use each other: pages may "
      "use framework; app may use pages"]),
    ([("model", "model", True, []),
      ("export", "export", True, ["model", "pages"]),
      ("pages", "ui/pages", False, ["model", "cli"]),
      ("cli", "cli", True, ["model", "export"])],
     ["tests/layers/layers_check.py: RULES let src/cli, src/export and src/ui use one another in "
      "a ring: cli may use export; export may use pages; pages may use cli"]),
]


def same_faults(found, expected):
    if len(found) != len(expected):
        return False
    for fault, wanted in zip(found, expected):
        if wanted.endswith(": ..."):
            if not fault.startswith(wanted[:-3]):
                return False
        elif fault != wanted:
            return False
    return True


def faults_with(copy, clean, lines):
    """The new faults of the copy with each (path, line) put in at the top of
    its file; the files are put back afterwards."""
    originals = []
    for path, line in lines:
        target = os.path.join(copy, path)
        original = None
        if os.path.exists(target):
            with open(target, encoding="utf-8") as f:
                original = f.read()
        originals.append((target, original))
        with open(target, "w", encoding="utf-8") as f:
            f.write(line + "\n" + (original or ""))
    found = [fault for fault in check(copy) if fault not in clean]
    for target, original in reversed(originals):
        if original is None:
            os.remove(target)
        else:
            with open(target, "w", encoding="utf-8") as f:
                f.write(original)
    return found


def self_test(src):
    failures = 0
    cases = [([(path, line)], expected) for path, line, expected in FAULT_CASES] + RING_CASES
    with tempfile.TemporaryDirectory(prefix="layers-check-") as work:
        copy = os.path.join(work, "src")
        shutil.copytree(src, copy)
        clean = check(copy)
        if clean:
            failures += 1
            print("self-test: the tree itself has faults:\n  " + "\n  ".join(clean))
        for lines, expected in cases:
            found = faults_with(copy, clean, lines)
            if not same_faults(found, expected):
                failures += 1
                print("self-test: %s\n  expected: %s\n  found:    %s"
                      % (" and ".join("%s with %s" % line for line in lines),
                         "\n            ".join(expected),
                         "\n            ".join(found) or "(nothing)"))
    for rules, expected in RULES_CASES:
        found = check_rules(rules)
        if found != expected:
            failures += 1
            print("self-test: RULES %s\n  expected: %s\n  found:    %s"
                  % (", ".join(row[0] for row in rules), "\n            ".join(expected),
                     "\n            ".join(found) or "(nothing)"))
    total = len(cases) + len(RULES_CASES)
    if failures:
        print("self-test: %d of %d cases FAILED" % (failures, total + 1))
        return 1
    print("self-test: the tree is clean and all %d faults are caught" % total)
    return 0


def main(argv):
    args = argv[1:]
    testing = "--self-test" in args
    args = [a for a in args if a != "--self-test"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    src = os.path.join(root, "src")
    if not os.path.isdir(src):
        print("layers_check: no src/ folder in %s" % root)
        return 2
    if testing:
        return self_test(src)
    faults = check(src)
    for fault in faults:
        print(fault)
    if faults:
        print("layers_check: %d includes, links or rings go the wrong way (see the Layout "
              "section of README.md)" % len(faults))
        return 1
    print("layers_check: every include and link of src/ goes the right way, and no folder of "
          "src/ uses one that uses it back")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
