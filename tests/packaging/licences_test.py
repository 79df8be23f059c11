#!/usr/bin/env python3
"""The licences of the Windows package: scripts/windows/collect-licences.py
over small stand-ins of the sources the SDK builds, and the package check
(check_licences.py) over a package made of what it collected.

With the Qt source at hand ($TOLVEX_QT_SOURCE, or the SDK's copy under
$TOLVEX_WIN_SDK/src), every component the bundled-code list names is also
looked up in it.
"""

import glob
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
COLLECTOR = os.path.join(ROOT, "scripts", "windows", "collect-licences.py")
BUNDLED = os.path.join(ROOT, "packaging", "windows", "qt-bundled-code.txt")
THIRD_PARTY = os.path.join(ROOT, "packaging", "windows", "THIRD-PARTY.txt")


def load(name, path):
    module_spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


collector = load("collect_licences", COLLECTOR)
checker = load("check_licences", os.path.join(HERE, "check_licences.py"))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class Sources:
    """Stand-ins of the sources, in the layout of the real ones."""

    def __init__(self, top):
        self.top = top
        self.qt = os.path.join(top, "qtbase")
        write(os.path.join(self.qt, "LICENSES", "LGPL-3.0-only.txt"), "LGPL text\n")
        write(os.path.join(self.qt, "LICENSES", "GPL-3.0-only.txt"), "GPL text\n")
        write(os.path.join(self.qt, "LICENSES", "BSD-3-Clause.txt"), "not shipped\n")
        self.components = [component for _, component in collector.read_bundled_list(BUNDLED)]
        # Two attribution files, as Qt has: a list (with a line break inside
        # a string, as some of Qt's own have) and single entries; one
        # component in the public domain, one licence file in another folder.
        listed = []
        for component in self.components[1:]:
            listed.append({"Id": component, "Name": "Name of " + component,
                           "Copyright": "Copyright line one\nline two of " + component,
                           "License": "Some licence", "LicenseFile": "LICENSE." + component})
            write(os.path.join(self.qt, "src", "3rdparty", "many", "LICENSE." + component),
                  "Licence text of %s\n" % component)
        listed[-1]["LicenseFile"] = "../shared/LICENSE"
        write(os.path.join(self.qt, "src", "3rdparty", "shared", "LICENSE"), "Shared licence text\n")
        write(os.path.join(self.qt, "src", "3rdparty", "many", "qt_attribution.json"),
              json.dumps(listed, indent=4).replace("\\n", "\n"))
        self.public_domain = self.components[0]
        write(os.path.join(self.qt, "src", "corelib", "qt_attribution.json"),
              json.dumps({"Id": self.public_domain, "Name": "PD code", "License": "Public Domain"}))
        # A component that ships in none of the DLLs.
        write(os.path.join(self.qt, "src", "3rdparty", "unused", "qt_attribution.json"),
              json.dumps({"Id": "unused-thing", "License": "MIT", "LicenseFile": "LICENSE"}))
        write(os.path.join(self.qt, "src", "3rdparty", "unused", "LICENSE"), "unused licence\n")

        self.icu = os.path.join(top, "icu-72.1")
        write(os.path.join(self.icu, "LICENSE"), "ICU licence\n")
        self.sqlite = os.path.join(top, "sqlite3-3.40.1")
        write(os.path.join(self.sqlite, "LICENSE.md"), "The author disclaims copyright\n")
        self.mdbtools = os.path.join(top, "mdbtools")
        write(os.path.join(self.mdbtools, "COPYING.LIB"), "GNU Library General Public License\n")
        self.gcc = os.path.join(top, "gcc-copyright")
        write(self.gcc, "GCC RUNTIME LIBRARY EXCEPTION\n")
        self.mingw = os.path.join(top, "mingw-copyright")
        write(self.mingw, "mingw-w64 copyright\n")

    def collect(self, out, qt=None):
        return subprocess.run(
            [sys.executable, COLLECTOR, "--out", out, "--qt", qt or self.qt, "--qt-bundled", BUNDLED,
             "--icu", self.icu, "--sqlite", self.sqlite, "--mdbtools", self.mdbtools,
             "--mdbtools-patch", os.path.join(ROOT, "scripts", "windows", "mdbtools-wide-paths.patch"),
             "--gcc-copyright", self.gcc, "--mingw-copyright", self.mingw],
            capture_output=True, text=True)


class CollectLicences(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        self.sources = Sources(os.path.join(self.tmp, "src"))
        self.out = os.path.join(self.tmp, "sdk", "licenses")

    def collect(self):
        result = self.sources.collect(self.out)
        self.assertEqual(result.returncode, 0, result.stderr)
        return sorted(os.listdir(self.out))

    def test_collects_exactly_the_files_third_party_names(self):
        with open(THIRD_PARTY, encoding="utf-8") as f:
            named = {name.split("\\", 1)[1] for name in checker.NOTICE.findall(f.read())
                     if name.startswith("licencias\\")}
        self.assertEqual(set(self.collect()), named)

    def test_qt_notices_hold_each_bundled_component_with_its_licence(self):
        self.collect()
        for dll, component in collector.read_bundled_list(BUNDLED):
            name = os.path.splitext(dll)[0] + "-third-party.txt"
            with open(os.path.join(self.out, name), encoding="utf-8") as f:
                text = f.read()
            self.assertRegex(text, r"(?m)^\S.*\[%s\]$" % re.escape(component), name)
            if component != self.sources.public_domain:
                self.assertIn("line two of " + component, text)
        with open(os.path.join(self.out, "Qt6Gui-third-party.txt"), encoding="utf-8") as f:
            self.assertIn("Shared licence text", f.read())
        with open(os.path.join(self.out, "GPL-3.0.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read(), "GPL text\n")
        for name in os.listdir(self.out):
            with open(os.path.join(self.out, name), encoding="utf-8") as f:
                self.assertNotIn("unused licence", f.read(), name)

    def test_a_second_run_leaves_nothing_of_the_first(self):
        self.collect()
        write(os.path.join(self.out, "GoogleTest-LICENSE"), "stale\n")
        self.assertNotIn("GoogleTest-LICENSE", self.collect())

    def test_a_missing_notice_stops_it_and_keeps_the_previous_folder(self):
        before = self.collect()
        qt = self.sources.qt
        cases = [
            ("no GPL text", lambda: os.remove(os.path.join(qt, "LICENSES", "GPL-3.0-only.txt")),
             "GPL-3.0-only.txt"),
            ("component not in the source",
             lambda: shutil.rmtree(os.path.join(qt, "src", "corelib")), self.sources.public_domain),
            ("component twice",
             lambda: shutil.copytree(os.path.join(qt, "src", "corelib"), os.path.join(qt, "src", "copy")),
             self.sources.public_domain),
            ("licence file missing",
             lambda: os.remove(os.path.join(qt, "src", "3rdparty", "shared", "LICENSE")), "shared"),
            ("no licence, not public domain",
             lambda: write(os.path.join(qt, "src", "corelib", "qt_attribution.json"),
                           json.dumps({"Id": self.sources.public_domain, "License": "MIT"})),
             self.sources.public_domain),
            ("no ICU licence", lambda: os.remove(os.path.join(self.sources.icu, "LICENSE")), "icu-72.1"),
        ]
        for what, damage, named in cases:
            with self.subTest(what):
                saved = os.path.join(self.tmp, "saved")
                shutil.copytree(self.sources.top, saved)
                try:
                    damage()
                    result = self.sources.collect(self.out)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn(named, result.stderr)
                    self.assertEqual(sorted(os.listdir(self.out)), before)
                finally:
                    shutil.rmtree(self.sources.top)
                    shutil.move(saved, self.sources.top)


class CheckPackage(unittest.TestCase):
    """check_licences.py, as the Windows build runs it on the package."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        sources = Sources(os.path.join(self.tmp, "src"))
        self.package = os.path.join(self.tmp, "package")
        result = sources.collect(os.path.join(self.package, "licencias"))
        self.assertEqual(result.returncode, 0, result.stderr)
        shutil.copy(THIRD_PARTY, self.package)
        shutil.copy(os.path.join(ROOT, "LICENSE"), os.path.join(self.package, "LICENSE.txt"))
        with open(THIRD_PARTY, encoding="utf-8") as f:
            self.binaries = sorted(set(checker.BINARY.findall(f.read())))
        for binary in self.binaries:
            write(os.path.join(self.package, *binary.split("\\")), "")
        write(os.path.join(self.package, "ejemplo", "DBTAB.MDB"), "")
        self.bundled = collector.read_bundled_list(BUNDLED)

    def faults(self):
        return checker.faults(self.package, self.bundled)

    def test_the_package_as_built_passes(self):
        self.assertIn("libstdc++-6.dll", self.binaries)
        self.assertIn("platforms\\qwindows.dll", self.binaries)
        self.assertEqual(self.faults(), [])

    def test_each_fault_is_reported(self):
        p = self.package
        cases = [
            ("a notice THIRD-PARTY.txt names is missing",
             lambda: os.remove(os.path.join(p, "licencias", "GPL-3.0.txt")), "licencias\\GPL-3.0.txt"),
            ("a notice of something not shipped",
             lambda: write(os.path.join(p, "licencias", "GoogleTest-LICENSE"), "x"), "GoogleTest-LICENSE"),
            ("a DLL without a notice",
             lambda: write(os.path.join(p, "libjpeg-8.dll"), ""), "libjpeg-8.dll"),
            ("a plugin without a notice",
             lambda: write(os.path.join(p, "imageformats", "qjpeg.dll"), ""), "imageformats\\qjpeg.dll"),
            ("a DLL named but not shipped",
             lambda: os.remove(os.path.join(p, "libmdb-3.dll")), "libmdb-3.dll"),
            ("a bundled component without its notice",
             lambda: write(os.path.join(p, "licencias", "Qt6Gui-third-party.txt"), "FreeType [freetype]\n"),
             "harfbuzz-ng"),
        ]
        for what, damage, named in cases:
            with self.subTest(what):
                saved = os.path.join(self.tmp, "saved")
                shutil.copytree(p, saved)
                try:
                    damage()
                    problems = self.faults()
                    self.assertTrue(any(named in problem for problem in problems), problems)
                finally:
                    shutil.rmtree(p)
                    shutil.move(saved, p)


def real_qt_source():
    if os.environ.get("TOLVEX_QT_SOURCE"):
        return os.environ["TOLVEX_QT_SOURCE"]
    sdk = os.environ.get("TOLVEX_WIN_SDK", os.path.expanduser("~/.cache/tolvex-bds/win-sdk"))
    found = sorted(glob.glob(os.path.join(sdk, "src", "qt6-base-[0-9]*")))
    return found[0] if found else None


class RealQtSource(unittest.TestCase):
    def test_each_bundled_component_is_in_the_qt_source(self):
        qt = real_qt_source()
        if not qt or not os.path.isfile(os.path.join(qt, "LICENSES", "GPL-3.0-only.txt")):
            self.skipTest("no Qt source (set TOLVEX_QT_SOURCE, or build the Windows SDK)")
        notices = collector.qt_third_party(qt, collector.read_bundled_list(BUNDLED))
        self.assertEqual(sorted(notices), ["Qt6Core-third-party.txt", "Qt6Gui-third-party.txt"])


if __name__ == "__main__":
    unittest.main()
