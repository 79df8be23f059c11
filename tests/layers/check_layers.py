#!/usr/bin/python3
"""Checks that each folder of src/ includes only what the Layout table of
docs/architecture.md lets it use: the project's own headers of the layers below it, and
no Qt, SQLite or libmdb where the table says none.

    python3 tests/layers/check_layers.py SOURCE_DIR

Prints every include that breaks a rule and exits 1; exits 0 when none does.
"""

import pathlib
import re
import sys

# folder -> (project folders it may include from, external headers it may not include)
QT = re.compile(r"^Q[A-Za-z]+$|^Qt[A-Za-z]*/")
SQLITE = re.compile(r"^sqlite3")
MDB = re.compile(r"^(mdbtools|glib)\.h$")
ICU = re.compile(r"^unicode/")
# The window may use every layer below it, and its three folders one another.
WINDOW = ("common", "jet", "catalogue/provider", "controls", "catalogue", "main", "browser")
RULES = {
    "src/common": (("common",), (QT, SQLITE, MDB, ICU)),
    "src/jet": (("common", "jet"), (QT, SQLITE, ICU)),
    "src/reader": (("common", "jet", "reader"), (QT, SQLITE, ICU)),
    "src/catalogue/provider": (("common", "jet", "catalogue/provider"), (QT, MDB)),
    "src/controls": (("common", "controls"), (SQLITE, MDB, ICU)),
    "src/main": (WINDOW, (MDB,)),
    "src/catalogue": (WINDOW, (MDB,)),
    "src/browser": (WINDOW, (MDB,)),
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def rule_for(relative):
    """The rule of the deepest folder that holds the file."""
    best = None
    for folder in RULES:
        if relative.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def project_folder(header, source_dir):
    """The layer folder of a project header ("catalogue/provider/x.h" -> "catalogue/provider"), or None."""
    if not (source_dir / "src" / header).is_file():
        return None
    parts = header.split("/")
    if parts[0] == "catalogue" and len(parts) > 2:
        return "/".join(parts[:2])
    return parts[0]


def main():
    source_dir = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    layout = (source_dir / "docs" / "architecture.md").read_text(encoding="utf-8")
    listed = set(re.findall(r"^\| `(src/[a-z/]+)` \|", layout, re.M))
    problems = []
    if listed != set(RULES):
        problems.append(f"The Layout table of docs/architecture.md lists {sorted(listed)}, the check knows {sorted(RULES)}")
    for path in sorted((source_dir / "src").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(source_dir).as_posix()
        folder = rule_for(relative)
        if folder is None:
            problems.append(f"{relative}: in no folder of the Layout table")
            continue
        allowed, forbidden = RULES[folder]
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(2)
            layer = project_folder(header, source_dir)
            if layer is not None:
                if layer not in allowed:
                    problems.append(f"{relative}:{number}: {folder} may not use {layer} ({header})")
            elif any(p.search(header) for p in forbidden):
                problems.append(f"{relative}:{number}: {folder} may not use {header}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
