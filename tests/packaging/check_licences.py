#!/usr/bin/env python3
"""The Windows package carries the notice of everything it ships, and
nothing else.

Over the folder the package installs (or the unpacked zip), with its
THIRD-PARTY.txt:
  - every file THIRD-PARTY.txt names (licencias\\..., LICENSE.txt) is there,
    and every file in licencias\\ is named (no notice of what does not ship);
  - every .exe and .dll is named in a paragraph that names its licence, and
    every program or DLL named there is shipped;
  - for each Qt DLL in the list of the code Qt builds into it, its notice
    file (licencias\\Qt6Core-third-party.txt, say) holds each component.

Usage: check_licences.py FOLDER --qt-bundled packaging/windows/qt-bundled-code.txt
"""

import argparse
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
COLLECTOR = os.path.join(HERE, "..", "..", "scripts", "windows", "collect-licences.py")

BINARY = re.compile(r"[\w\\.+-]+\.(?:dll|exe)\b", re.IGNORECASE)
NOTICE = re.compile(r"(?:licencias\\[\w.-]*\w|\bLICENSE\.txt\b)")


def read_bundled_list(path):
    module_spec = importlib.util.spec_from_file_location("collect_licences", COLLECTOR)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module.read_bundled_list(path)


def paragraphs(text):
    return [block for block in re.split(r"\n\s*\n", text) if block.strip()]


def shipped_files(folder):
    """Windows name (licencias\\X) -> path, of every file under FOLDER."""
    found = {}
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            found[os.path.relpath(path, folder).replace(os.sep, "\\")] = path
    return found


def faults(folder, bundled):
    path = os.path.join(folder, "THIRD-PARTY.txt")
    if not os.path.isfile(path):
        return ["no THIRD-PARTY.txt in %s" % folder]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    files = shipped_files(folder)
    shipped = {name.lower(): name for name in files}
    problems = []

    named_notices = set()
    named_binaries = {}  # lower-case name -> has a notice in its paragraph
    for block in paragraphs(text):
        notices = set(NOTICE.findall(block))
        named_notices |= notices
        for binary in BINARY.findall(block):
            key = binary.lower()
            named_binaries[key] = named_binaries.get(key, False) or bool(notices)

    named_lower = {notice.lower() for notice in named_notices}
    for notice in sorted(named_notices):
        if notice.lower() not in shipped:
            problems.append("THIRD-PARTY.txt names %s, which is not in the package" % notice)
    for name in sorted(shipped.values()):
        if name.lower().startswith("licencias\\") and name.lower() not in named_lower:
            problems.append("%s is shipped but THIRD-PARTY.txt does not name it" % name)

    for key, name in sorted(shipped.items()):
        if not key.endswith((".dll", ".exe")):
            continue
        base = key.rsplit("\\", 1)[-1]
        if key not in named_binaries and base not in named_binaries:
            problems.append("%s is shipped but THIRD-PARTY.txt does not name it" % name)
        elif not named_binaries.get(key, named_binaries.get(base)):
            problems.append("%s: its paragraph in THIRD-PARTY.txt names no licence file" % name)
    shipped_bases = {key.rsplit("\\", 1)[-1] for key in shipped}
    for key in sorted(named_binaries):
        if key not in shipped and key not in shipped_bases:
            problems.append("THIRD-PARTY.txt names %s, which is not in the package" % key)

    for dll, component in bundled:
        notice = "licencias\\%s-third-party.txt" % os.path.splitext(dll)[0]
        if dll.lower() not in shipped_bases:
            problems.append("%s (holding %s) is not in the package" % (dll, component))
            continue
        if notice.lower() not in shipped:
            problems.append("%s: no %s" % (dll, notice))
            continue
        with open(files[shipped[notice.lower()]], encoding="utf-8") as f:
            if not re.search(r"^\S.*\[%s\]$" % re.escape(component), f.read(), re.MULTILINE):
                problems.append("%s: %s has no notice of %s" % (dll, notice, component))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--qt-bundled", required=True)
    args = parser.parse_args()
    problems = faults(args.folder, read_bundled_list(args.qt_bundled))
    for problem in problems:
        print("FAIL: " + problem)
    print("%d files shipped, %d problems" % (len(shipped_files(args.folder)), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
