#!/usr/bin/env python3
"""The Windows package carries the notice of everything it ships, and
nothing else.

Over the folder the package installs into (or the unpacked zip): the two
programs, and the folder tolvex-bds\\ with everything else, among it
THIRD-PARTY.txt, whose names are of files in tolvex-bds\\ (licencias\\X is
tolvex-bds\\licencias\\X) except the programs beside it:
  - every file THIRD-PARTY.txt names (licencias\\..., LICENSE.txt) is there,
    and every file in licencias\\ is named (no notice of what does not ship);
  - every .exe and .dll is named in a paragraph that names its licence, and
    every program or DLL named there is shipped;
  - for each Qt DLL in the list of the code Qt builds into it, its notice
    file (licencias\\Qt6Core-third-party.txt, say) holds each component;
  - the SPDX document licencias\\tolvex-bds.spdx.json names every .exe and
    .dll shipped in exactly one package, and nothing that is not shipped;
    each Debian source package and revision it names is the one
    THIRD-PARTY.txt names; with --version, its program is that version.

Usage: check_licences.py FOLDER --qt-bundled packaging/windows/qt-bundled-code.txt
                         [--version 1.0.0]
"""

import argparse
import importlib.util
import json
import os
import re
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
COLLECTOR = os.path.join(HERE, "..", "..", "scripts", "windows", "collect-licences.py")

BINARY = re.compile(r"[\w\\.+-]+\.(?:dll|exe)\b", re.IGNORECASE)
NOTICE = re.compile(r"(?:licencias\\[\w.-]*\w|\bLICENSE\.txt\b)")
FOLDER = "tolvex-bds"  # beside the programs, holding everything else
SPDX = "licencias\\tolvex-bds.spdx.json"
SPDX_FILES = re.compile(r"Files in the Windows package: (.*?)\. Licence")
DEBIAN_SOURCE = re.compile(r"^pkg:deb/debian/([^@]+)@([^?]+)\?arch=source\b")


def read_bundled_list(path):
    module_spec = importlib.util.spec_from_file_location("collect_licences", COLLECTOR)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module.read_bundled_list(path)


def paragraphs(text):
    return [block for block in re.split(r"\n\s*\n", text) if block.strip()]


def shipped_files(folder):
    """Windows name (tolvex-bds\\licencias\\X) -> path, of every file under FOLDER."""
    found = {}
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            found[os.path.relpath(path, folder).replace(os.sep, "\\")] = path
    return found


def spdx_faults(text, spdx_path, shipped, version):
    """The SPDX document against what is shipped and THIRD-PARTY.txt."""
    try:
        with open(spdx_path, encoding="utf-8") as f:
            document = json.load(f)
    except (OSError, ValueError) as error:
        return ["%s: not readable: %s" % (SPDX, error)]
    if document.get("spdxVersion") != "SPDX-2.3":
        return ["%s: not an SPDX 2.3 document" % SPDX]
    problems = []
    owner = {}
    flat = " ".join(text.split())
    for package in document.get("packages", []):
        match = SPDX_FILES.search(package.get("comment", ""))
        names = match.group(1).split(", ") if match and not match.group(1).startswith("none") else []
        for name in names:
            if name.lower() in owner:
                problems.append("%s: %s is in both %s and %s" % (SPDX, name, owner[name.lower()], package["name"]))
            owner[name.lower()] = package["name"]
            if name.lower() not in shipped:
                problems.append("%s names %s, which is not in the package" % (SPDX, name))
        for ref in package.get("externalRefs", []):
            source = DEBIAN_SOURCE.match(ref.get("referenceLocator", ""))
            if source:
                named = "%s %s" % (source.group(1), urllib.parse.unquote(source.group(2)))
                if named not in flat:
                    problems.append("%s is built from %s, which THIRD-PARTY.txt does not name" % (package["name"], named))
    for key, name in sorted(shipped.items()):
        if key.endswith((".dll", ".exe")) and key not in owner:
            problems.append("%s is shipped but %s names it in no package" % (name, SPDX))
    programs = [package for package in document.get("packages", []) if package.get("name") == FOLDER]
    if version and (len(programs) != 1 or programs[0].get("versionInfo") != version):
        problems.append("%s: %s is not version %s (gathered for another version: delete stamps/licences in "
                        "the SDK folder and run scripts/windows/sdk.sh)" % (SPDX, FOLDER, version))
    return problems


def faults(folder, bundled, version=None):
    path = os.path.join(folder, FOLDER, "THIRD-PARTY.txt")
    if not os.path.isfile(path):
        return ["no %s\\THIRD-PARTY.txt in %s" % (FOLDER, folder)]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    files = shipped_files(folder)
    shipped = {name.lower(): name for name in files}
    problems = []

    def where(name):
        """The shipped name of a name THIRD-PARTY.txt gives: in tolvex-bds\\, or a program beside it."""
        program = name.lower().endswith(".exe") and "\\" not in name
        return name.lower() if program else (FOLDER + "\\" + name).lower()

    named_notices = set()
    named_binaries = {}  # shipped name, lower case -> has a notice in its paragraph
    for block in paragraphs(text):
        notices = set(NOTICE.findall(block))
        named_notices |= notices
        for binary in BINARY.findall(block):
            key = where(binary)
            named_binaries[key] = named_binaries.get(key, False) or bool(notices)

    named_lower = {where(notice) for notice in named_notices}
    for notice in sorted(named_notices):
        if where(notice) not in shipped:
            problems.append("THIRD-PARTY.txt names %s, which is not in the package" % notice)
    licences = (FOLDER + "\\licencias\\").lower()
    for name in sorted(shipped.values()):
        if name.lower().startswith(licences) and name.lower() not in named_lower:
            problems.append("%s is shipped but THIRD-PARTY.txt does not name it" % name)

    for key, name in sorted(shipped.items()):
        if not key.endswith((".dll", ".exe")):
            continue
        if key not in named_binaries:
            problems.append("%s is shipped but THIRD-PARTY.txt does not name it" % name)
        elif not named_binaries[key]:
            problems.append("%s: its paragraph in THIRD-PARTY.txt names no licence file" % name)
    for key in sorted(named_binaries):
        if key not in shipped:
            problems.append("THIRD-PARTY.txt names %s, which is not in the package" % key)

    for dll, component in bundled:
        notice = "licencias\\%s-third-party.txt" % os.path.splitext(dll)[0]
        if where(dll) not in shipped:
            problems.append("%s (holding %s) is not in the package" % (dll, component))
            continue
        if where(notice) not in shipped:
            problems.append("%s: no %s" % (dll, notice))
            continue
        with open(files[shipped[where(notice)]], encoding="utf-8") as f:
            if not re.search(r"^\S.*\[%s\]$" % re.escape(component), f.read(), re.MULTILINE):
                problems.append("%s: %s has no notice of %s" % (dll, notice, component))

    if where(SPDX) in shipped:
        problems += spdx_faults(text, files[shipped[where(SPDX)]], shipped, version)
    else:
        problems.append("no %s\\%s in the package (an SDK whose licences were gathered before the list was: "
                        "delete stamps/licences in the SDK folder and run scripts/windows/sdk.sh)" % (FOLDER, SPDX))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--qt-bundled", required=True)
    parser.add_argument("--version", help="the program's version the SPDX document must name")
    args = parser.parse_args()
    problems = faults(args.folder, read_bundled_list(args.qt_bundled), args.version)
    for problem in problems:
        print("FAIL: " + problem)
    print("%d files shipped, %d problems" % (len(shipped_files(args.folder)), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
