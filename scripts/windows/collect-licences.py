#!/usr/bin/env python3
"""Gathers the licences of what the Windows package ships, from the sources
the SDK was built from, into one folder (the package's licencias\\).

Writes:
  LGPL-3.0.txt, GPL-3.0.txt     Qt's licence, with the GPL it builds on
                                (from the LICENSES folder of the Qt source)
  <DLL>-third-party.txt         for each Qt DLL in the bundled-code list: the
                                notice and licence of each component from
                                other projects that Qt builds into it (from
                                the qt_attribution.json files)
  ICU-LICENSE.txt, SQLite-LICENSE.txt, libmdb-COPYING.LIB.txt,
  libmdb-wide-paths.patch       the libraries built from source
  MinGW-gcc-runtime-copyright.txt, MinGW-w64-copyright.txt
                                the toolchain's runtime (Debian's notices)

The folder is replaced as a whole, so nothing of an earlier run stays. Any
missing input is an error: a package without a notice must not be built.

Usage: collect-licences.py --out DIR --qt QT_SOURCE --qt-bundled LIST
         --icu ICU_SOURCE --sqlite SQLITE_SOURCE --mdbtools MDBTOOLS_SOURCE
         --mdbtools-patch PATCH --gcc-copyright FILE --mingw-copyright FILE
"""

import argparse
import json
import os
import shutil
import sys
import tempfile

RULE = "-" * 72


class Missing(Exception):
    pass


def read_text(path):
    if not os.path.isfile(path):
        raise Missing("missing: %s" % path)
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def read_bundled_list(path):
    """(dll, component id) pairs, in the list's order."""
    pairs = []
    for number, line in enumerate(read_text(path).splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        if len(fields) != 2 or not fields[0].lower().endswith(".dll"):
            raise Missing("%s:%d: expected 'DLL ID', found %r" % (path, number, line))
        pairs.append((fields[0], fields[1]))
    return pairs


def qt_attributions(qt):
    """Every component the Qt source names: id -> (entry, its folder)."""
    found = {}
    for base, dirs, files in os.walk(qt):
        dirs.sort()
        if "qt_attribution.json" not in files:
            continue
        path = os.path.join(base, "qt_attribution.json")
        # Some of Qt's files hold line breaks inside strings.
        try:
            data = json.loads(read_text(path), strict=False)
        except ValueError as error:
            raise Missing("%s: not readable as JSON: %s" % (path, error))
        for entry in data if isinstance(data, list) else [data]:
            found.setdefault(entry.get("Id"), []).append((entry, base))
    return found


def licence_files(entry):
    files = entry.get("LicenseFiles") or entry.get("LicenseFile") or []
    return [files] if isinstance(files, str) else list(files)


def component_notice(entry, folder):
    lines = ["%s%s [%s]" % (entry.get("Name", entry["Id"]),
                            " " + entry["Version"] if entry.get("Version") else "", entry["Id"])]
    for label, key in (("Use in Qt", "QtUsage"), ("Home page", "Homepage"),
                       ("Licence", "License"), ("Copyright", "Copyright")):
        value = entry.get(key)
        if value:
            value = value.strip().replace("\n", "\n" + " " * (len(label) + 4))
            lines.append("  %s: %s" % (label, value))
    text = "\n".join(lines) + "\n"
    files = licence_files(entry)
    if not files and "public domain" not in entry.get("License", "").lower():
        raise Missing("%s: no licence file and not in the public domain" % entry["Id"])
    for name in files:
        text += "\n" + read_text(os.path.normpath(os.path.join(folder, name))).rstrip() + "\n"
    return text


def qt_third_party(qt, bundled):
    attributions = qt_attributions(qt)
    by_dll = {}
    for dll, component in bundled:
        entries = attributions.get(component, [])
        if len(entries) != 1:
            raise Missing("Qt source %s: %d components with the Id %r (expected one)"
                          % (qt, len(entries), component))
        by_dll.setdefault(dll, []).append(component_notice(*entries[0]))
    notices = {}
    for dll, parts in by_dll.items():
        title = "Code from other projects that Qt builds into %s" % dll
        head = "%s\n%s\n(from the qt_attribution.json files of the Qt source)\n\n" % (title, "=" * len(title))
        notices["%s-third-party.txt" % os.path.splitext(dll)[0]] = head + ("\n%s\n\n" % RULE).join(parts)
    return notices


def collect(args):
    files = {
        "LGPL-3.0.txt": read_text(os.path.join(args.qt, "LICENSES", "LGPL-3.0-only.txt")),
        "GPL-3.0.txt": read_text(os.path.join(args.qt, "LICENSES", "GPL-3.0-only.txt")),
        "ICU-LICENSE.txt": read_text(os.path.join(args.icu, "LICENSE")),
        "SQLite-LICENSE.txt": read_text(os.path.join(args.sqlite, "LICENSE.md")),
        "libmdb-COPYING.LIB.txt": read_text(os.path.join(args.mdbtools, "COPYING.LIB")),
        "libmdb-wide-paths.patch": read_text(args.mdbtools_patch),
        "MinGW-gcc-runtime-copyright.txt": read_text(args.gcc_copyright),
        "MinGW-w64-copyright.txt": read_text(args.mingw_copyright),
    }
    files.update(qt_third_party(args.qt, read_bundled_list(args.qt_bundled)))
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("out", "qt", "qt-bundled", "icu", "sqlite", "mdbtools", "mdbtools-patch",
                   "gcc-copyright", "mingw-copyright"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    try:
        files = collect(args)
    except Missing as error:
        print("collect-licences.py: %s" % error, file=sys.stderr)
        return 1

    out = os.path.abspath(args.out)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    staging = tempfile.mkdtemp(prefix=".licences-", dir=os.path.dirname(out))
    try:
        for name, text in sorted(files.items()):
            with open(os.path.join(staging, name), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
        shutil.rmtree(out, ignore_errors=True)
        os.rename(staging, out)
    except BaseException:
        shutil.rmtree(staging, ignore_errors=True)
        raise
    for name in sorted(files):
        print(os.path.join(out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
