#!/usr/bin/env python3
"""Checks that each library defines what its headers declare.

For every platform-free layer of layers_check.RULES that the build tree has
a library for, a generated program takes the address of every function and
every extern variable that the layer's headers declare without defining
them there, and is linked against that library and the libraries of the
layers it may use only. A header that promises code of another layer (or
code nobody wrote) makes the link fail, naming the symbol.

    link_alone.py [--windows] BUILD [ROOT]   check ROOT/src against BUILD
    link_alone.py --self-test BUILD [ROOT]   put each fault of FAULT_CASES into
                                             a copy of ROOT/src and check that
                                             it is caught

With --windows, BUILD is the 32-bit Windows tree: every room with a library
is checked (the Win32 rooms too), its headers read as the MinGW compiler
reads them and the program linked with it (CXX, default i686-w64-mingw32-g++).

The declarations are read from clang's syntax tree of the headers; the
program is compiled with c++ (the compiler the tree was built with works as
well: set CXX). Exit status 0 when every library links alone; 1 with the
linker's lines for each that does not.
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers_check  # noqa: E402  (the rooms and what each may use)

CLANG = os.environ.get("CLANG", "clang++")
CXX = os.environ.get("CXX", "c++")
CLANG_TARGET = []
WINDOWS = False
# The system libraries a Windows room may link (they are the platform's).
WINDOWS_LIBRARIES = ["-static", "-lcomctl32", "-lcomdlg32", "-lgdi32", "-luser32", "-lshell32",
                     "-lole32", "-luuid", "-lversion", "-ladvapi32", "-lws2_32", "-lmswsock",
                     "-lkernel32"]

# Headers made for one platform's side only, read with that side.
SKIP_HEADER = ("_win32.h",)


def layer_headers(src, folder):
    """The headers of a layer, relative to src/ (with '/')."""
    found = []
    for path in sorted(glob.glob(os.path.join(src, folder, "**", "*.h"), recursive=True)):
        rel = os.path.relpath(path, src).replace(os.sep, "/")
        if layers_check.layer_of(rel) == layers_check.layer_of(folder) and not rel.endswith(SKIP_HEADER):
            found.append(rel)
    return found


def include_dirs(src, build):
    dirs = [src, os.path.join(src, "resources"), os.path.join(build, "generated")]
    # The header-only libraries, each from the folder the build gives it
    # (nlohmann-json; Boost for the server, which holds only Boost).
    for name in ("json-headers", "boost-headers"):
        folder = os.path.join(build, name)
        if os.path.isdir(folder):
            dirs.append(folder)
    return dirs


def syntax_tree(src, build, headers):
    """clang's syntax tree of the headers' declarations in namespace qvd."""
    unit = "".join('#include "%s"\n' % h for h in headers)
    command = [CLANG] + CLANG_TARGET + ["-std=c++20", "-fsyntax-only", "-x", "c++", "-",
               "-Xclang", "-ast-dump=json", "-Xclang", "-ast-dump-filter=qvd"]
    for d in include_dirs(src, build):
        command += ["-I", d]
    done = subprocess.run(command, input=unit, capture_output=True, text=True, cwd=src)
    if done.returncode != 0:
        raise SystemExit("link_alone: the headers do not compile:\n" + done.stderr[-3000:])
    decoder = json.JSONDecoder()
    text, at, nodes = done.stdout, 0, []
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at >= len(text):
            return nodes
        node, at = decoder.raw_decode(text, at)
        nodes.append(node)


class Walker:
    """Collects the declarations that promise a definition elsewhere, with
    the file each comes from (clang names a node's file only where it
    changes from the node before)."""

    def __init__(self, src):
        self.src = os.path.realpath(src)
        self.file = None
        self.found = []  # (file, kind, scope, name, type)

    def skim(self, value):
        """Follows the file through value's locations, in the order clang
        wrote them (a header's includer, "includedFrom", is no location)."""
        if isinstance(value, dict):
            for key, item in value.items():
                if key == "includedFrom":
                    continue
                if key == "file" and isinstance(item, str):
                    self.file = item
                else:
                    self.skim(item)
        elif isinstance(value, list):
            for item in value:
                self.skim(item)

    def note_file(self, node):
        """The file of node itself: its own location, before its parts."""
        for key in ("loc", "range"):
            if key in node:
                self.skim(node[key])

    def relative(self):
        if not self.file:
            return None
        path = os.path.realpath(os.path.join(self.src, self.file))
        return os.path.relpath(path, self.src).replace(os.sep, "/")

    def walk(self, node, scope):
        self.note_file(node)
        kind = node.get("kind")
        inner = node.get("inner", [])
        if kind == "NamespaceDecl":
            name = node.get("name")
            for child in inner:
                self.walk(child, scope + [name] if name else None)
            return
        if scope is None:
            self.skim(inner)  # an unnamed namespace: nothing there is promised elsewhere
            return
        if kind == "CXXRecordDecl" and node.get("completeDefinition") and node.get("name"):
            # Only what others may name: the private and protected parts
            # are the class's own business (and cannot be named here).
            open_to_all = node.get("tagUsed") != "class"
            for child in inner:
                if child.get("kind") == "AccessSpecDecl":
                    open_to_all = child.get("access") == "public"
                    self.note_file(child)
                elif open_to_all:
                    self.walk(child, scope + [node["name"]])
                else:
                    self.skim(child)
            return
        if kind in ("FunctionDecl", "CXXMethodDecl"):
            if (node.get("isImplicit") or node.get("inline") or node.get("constexpr")
                    or node.get("pure") or node.get("explicitlyDeleted")
                    or node.get("explicitlyDefaulted")
                    or any(c.get("kind") == "CompoundStmt" for c in inner)):
                self.skim(inner)
                return
            method = kind == "CXXMethodDecl" and node.get("storageClass") != "static"
            self.found.append((self.relative(), "method" if method else "function", scope,
                               node["name"], node["type"]["qualType"]))
            self.skim(inner)
            return
        if kind == "VarDecl" and node.get("storageClass") == "extern" and "init" not in node:
            self.found.append((self.relative(), "variable", scope, node["name"], None))
        self.skim(inner)


def promised(src, build, headers):
    walker = Walker(src)
    for node in syntax_tree(src, build, headers):
        walker.walk(node, [])
    wanted = set(headers)
    return [d for d in walker.found if d[0] in wanted]


def program(headers, declarations):
    """A program that takes the address of each declaration."""
    lines = ['#include "%s"' % h for h in headers]
    names = {}
    for _, kind, scope, name, _ in declarations:
        key = (tuple(scope), name)
        names[key] = names.get(key, 0) + 1
    for n, (_, kind, scope, name, qual) in enumerate(declarations):
        qualified = "::" + "::".join(scope + [name])
        owner = "::" + "::".join(scope)
        overloaded = names[(tuple(scope), name)] > 1
        # Inside the declaration's namespaces, so that its type reads as
        # written there.
        spaces = [s for s in scope]
        if kind == "method":
            spaces = spaces[:-1]
        opening = "".join("namespace %s { " % s for s in spaces)
        closing = "}" * len(spaces)
        if kind == "variable":
            body = "const volatile void* Taken%d = &%s;" % (n, qualified)
        elif not overloaded:
            body = "auto Taken%d = &%s;" % (n, qualified)
        elif kind == "method":
            body = "using Type%d = %s; Type%d %s::* Taken%d = &%s;" % (n, qual, n, owner, n,
                                                                    qualified)
        else:
            body = "using Type%d = %s; Type%d* Taken%d = &%s;" % (n, qual, n, n, qualified)
        lines.append("%s%s %s" % (opening, body, closing))
    lines.append("int main() { return 0; }")
    return "\n".join(lines) + "\n"


def libraries(build, layer):
    if layer not in layers_check.LAYERS:
        return []
    folder = layers_check.LAYERS[layer][0]
    return sorted(glob.glob(os.path.join(build, "src", folder, "lib*.a")))


def check(src, build, quiet=False, only=None):
    """The faults: one text per library that does not link alone (of the
    layer `only`, where that is given)."""
    faults = []
    work = tempfile.mkdtemp(prefix="qvd-link-alone-")
    try:
        for name, folder, free, uses in layers_check.RULES:
            own = libraries(build, name)
            if (not free and not WINDOWS) or not own or (only and name != only):
                continue
            headers = layer_headers(src, folder)
            declarations = promised(src, build, headers)
            source = os.path.join(work, name + ".cpp")
            with open(source, "w") as out:
                out.write(program(headers, declarations))
            # What the room may use, and what those may use in turn (a room
            # standing on another links that one's own libraries too).
            reach, todo = [], list(uses)
            while todo:
                other = todo.pop(0)
                if other in reach or other == name:
                    continue
                reach.append(other)
                # (an entry naming one file of a room, as resources/resource_ids.h,
                # brings only that file: no library to reach through)
                if other in layers_check.LAYERS:
                    todo += layers_check.LAYERS[other][1]
            uses = reach
            linked = own[:]
            for other in uses:
                linked += libraries(build, other)
            command = [CXX, "-std=c++20", "-w", source, "-o", os.path.join(work, name)]
            for d in include_dirs(src, build):
                command += ["-I", d]
            command += ["-Wl,--start-group"] + linked + ["-Wl,--end-group"]
            command += WINDOWS_LIBRARIES if WINDOWS else ["-lpthread"]
            done = subprocess.run(command, capture_output=True, text=True)
            if done.returncode != 0:
                wrong = [l for l in done.stderr.splitlines() if "undefined reference" in l
                         or "error" in l]
                faults.append("%s: the library of src/%s and what it may use do not define all "
                              "its headers declare:\n  %s" % (name, folder,
                                                              "\n  ".join(wrong[:20])))
            elif not quiet:
                print("link_alone: %s: %d declarations, linked with %s alone"
                      % (name, len(declarations),
                         ", ".join([name] + list(uses)) if uses else "itself"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return faults


# Each fault: a header of the copy, the text put at its end (inside the
# namespace it closes), and the layer whose check must then fail.
FAULT_CASES = [
    ("model/config_context.h",
     "namespace qvd { bool DeclaredButNeverDefined(int value); }\n", "model"),
    # A promise of the layer above: the block operations, defined in the
    # file layer, declared again in the model's header.
    ("model/config_context.h",
     "namespace qvd { bool LoadHalBlock(ConfigContext& ctx, const std::uint8_t* image,\n"
     "    std::size_t size, const char** message); }\n", "model"),
    ("model/reporter.h", "namespace qvd { extern const char NowhereText[]; }\n", "model"),
    ("imagefiles/config_file.h",
     "namespace qvd { struct Extra { void Missing() const; }; }\n", "imagefiles"),
    # The export room's builder declared by the CLI as if it were its own
    # (the CLI may use export: this one links).
]


def self_test(root, build):
    src = os.path.join(root, "src")
    failures = 0
    for header, text, layer in FAULT_CASES:
        copy = tempfile.mkdtemp(prefix="qvd-link-alone-self-")
        try:
            shutil.copytree(src, os.path.join(copy, "src"))
            with open(os.path.join(copy, "src", header), "a") as out:
                out.write(text)
            faults = check(os.path.join(copy, "src"), build, quiet=True, only=layer)
            if not any(f.startswith(layer + ":") for f in faults):
                print("link_alone self test: FAIL: %s with %r was not caught for %s"
                      % (header, text.strip(), layer))
                failures += 1
        finally:
            shutil.rmtree(copy, ignore_errors=True)
    if failures == 0:
        print("link_alone self test: all %d faults caught" % len(FAULT_CASES))
    return 1 if failures else 0


def system_includes(compiler):
    """The compiler's own header folders, for clang to read the headers as
    that compiler does (clang finds no MinGW C++ library of its own)."""
    done = subprocess.run([compiler, "-std=c++20", "-E", "-x", "c++", "-", "-v"], input="",
                          capture_output=True, text=True)
    folders, inside = [], False
    for line in done.stderr.splitlines():
        if line.startswith("#include <...> search starts here:"):
            inside = True
        elif line.startswith("End of search list."):
            break
        elif inside:
            folders += ["-isystem", line.strip()]
    return folders


def main(argv):
    global CXX, SKIP_HEADER, WINDOWS
    if len(argv) > 1 and argv[1] == "--windows":
        WINDOWS = True
        CXX = os.environ.get("CXX", "i686-w64-mingw32-g++")
        CLANG_TARGET.extend(["--target=i686-w64-mingw32", "-nostdinc"] + system_includes(CXX))
        SKIP_HEADER = ("_posix.h",)
        argv = argv[:1] + argv[2:]
    selftest = len(argv) > 1 and argv[1] == "--self-test"
    args = argv[2:] if selftest else argv[1:]
    if not args:
        raise SystemExit(__doc__)
    build = os.path.abspath(args[0])
    root = os.path.abspath(args[1]) if len(args) > 1 else os.path.dirname(os.path.dirname(
        os.path.dirname(os.path.abspath(__file__))))
    if selftest:
        return self_test(root, build)
    faults = check(os.path.join(root, "src"), build)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
