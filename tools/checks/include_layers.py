#!/usr/bin/env python3
"""Checks that no source includes a header of a library its own target does not depend on.

Reads the targets, their sources and their dependencies from CMake's file API in a configured build folder
(the top CMakeLists asks for the code model), so the check sees exactly the graph the build links. A header
belongs to the library whose sources stand in its folder (or the nearest folder above that has some); a
quoted include that names a project file is allowed when that file belongs to the including target or to
one of the targets it depends on, directly or through others.

    include_layers.py BUILD_FOLDER        prints each include that crosses the layers; exit 1 when any does
"""
import json
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".cpp", ".h", ".inc")


def load_code_model(build):
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    if not os.path.isdir(reply):
        # A build folder configured before the query was written: ask again.
        query = os.path.join(build, ".cmake", "api", "v1", "query")
        os.makedirs(query, exist_ok=True)
        open(os.path.join(query, "codemodel-v2"), "w").close()
        subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)
    index = max(f for f in os.listdir(reply) if f.startswith("index-"))
    with open(os.path.join(reply, index)) as f:
        model_file = next(o["jsonFile"] for o in json.load(f)["objects"] if o["kind"] == "codemodel")
    with open(os.path.join(reply, model_file)) as f:
        model = json.load(f)
    targets = {}
    for entry in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, entry["jsonFile"])) as f:
            targets[entry["id"]] = json.load(f)
    return model["paths"]["source"], targets


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root, targets = load_code_model(sys.argv[1])
    names = {tid: t["name"] for tid, t in targets.items()}
    direct = {t["name"]: {names[d["id"]] for d in t.get("dependencies", []) if d["id"] in names}
              for t in targets.values()}

    def closure(name, seen=None):
        seen = set() if seen is None else seen
        for dep in direct.get(name, ()):
            if dep not in seen:
                seen.add(dep)
                closure(dep, seen)
        return seen

    # Each project source of a library or program, and the folder it stands in.
    owner_of_file, owners_of_folder = {}, {}
    for t in targets.values():
        if t["type"] not in ("STATIC_LIBRARY", "SHARED_LIBRARY", "EXECUTABLE", "MODULE_LIBRARY"):
            continue
        for s in t.get("sources", []):
            path = s["path"]
            if os.path.isabs(path) or path.startswith("..") or "/Unity/" in path or path.startswith("build"):
                continue
            owner_of_file[path] = t["name"]
            owners_of_folder.setdefault(os.path.dirname(path), set()).add(t["name"])

    def owners_of_header(path):
        folder = os.path.dirname(path)
        while True:
            if folder in owners_of_folder:
                return owners_of_folder[folder]
            if not folder:
                return set()
            folder = os.path.dirname(folder)

    # Every source and header in a folder of a target; a header counts as its folder's target's (the union
    # where two targets share a folder).
    files = dict((path, {target}) for path, target in owner_of_file.items())
    for folder in owners_of_folder:
        for name in os.listdir(os.path.join(root, folder) if folder else root):
            path = os.path.join(folder, name)
            # Test support headers serve every test program: each test source is checked with its own target.
            if name.endswith(SOURCE_SUFFIXES) and path not in files and not path.startswith("tests/"):
                files[path] = owners_of_header(path)

    crossings = []
    for path, owners in sorted(files.items()):
        allowed = set(owners)
        for target in owners:
            allowed |= closure(target)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in INCLUDE.finditer(text):
            included = m.group(1)
            if not os.path.isfile(os.path.join(root, included)) or included.startswith(("tests/", "fuzz/", "bench/")):
                continue  # a system header, one beside the file, or test support
            theirs = owners_of_header(included)
            if theirs and not theirs & allowed:
                line_no = text.count("\n", 0, m.start()) + 1
                crossings.append(f"{path}:{line_no}: includes {included} of {', '.join(sorted(theirs))}, which "
                                 f"{', '.join(sorted(owners))} does not depend on")
    checked = len(files)
    for c in crossings:
        print(c)
    print(f"include_layers: {checked} files of {len(set(owner_of_file.values()))} targets checked, "
          f"{len(crossings)} includes cross the layers")
    return 1 if crossings else 0


if __name__ == "__main__":
    sys.exit(main())
