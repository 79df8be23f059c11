#!/usr/bin/env python3
"""The licences of the Windows package: scripts/windows/collect-licences.py
over small stand-ins of the sources the SDK builds, and the package check
(check_licences.py) over a package made of what it collected.

With the Qt source at hand ($TOLVEX_QT_SOURCE, or the SDK's copy under
$TOLVEX_WIN_SDK/src), every component the bundled-code list names is also
looked up in it.
"""

import glob
import hashlib
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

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


DPKG_QUERY = """#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE...: the toolchain's runtime packages
for package; do
  case $package in
    -*) ;;
    gcc-mingw-w64-x86-64-posix-runtime)
      printf '%s\t12.2.0-14+deb12u1+25.2+b1\tgcc-mingw-w64\t25.2\n' "$package" ;;
    mingw-w64-x86-64-dev) printf '%s\t10.0.0-3\tmingw-w64\t10.0.0-3\n' "$package" ;;
    *) echo "dpkg-query: no packages found matching $package" >&2; exit 1 ;;
  esac
done
"""

# Debian's source packages the stand-ins are unpacked from: (folder, .dsc
# name, version, date of the newest changelog entry).
DEBIAN = {
    "qt": ("qt6-base-6.4.2+dfsg", "qt6-base", "6.4.2+dfsg-10", "Sat, 18 Mar 2023 10:00:00 +0100"),
    "icu": ("icu-72.1", "icu", "72.1-3+deb12u1", "Sun, 22 Jun 2025 22:47:48 +0300"),
    "sqlite": ("sqlite3-3.40.1", "sqlite3", "3.40.1-2+deb12u2", "Wed, 02 Jul 2025 08:00:00 +0000"),
}
NEWEST = "2025-07-02T08:00:00Z"


class Sources:
    """Stand-ins of the sources, in the layout of the real ones: each
    Debian source unpacked beside its .dsc, as `apt-get source` leaves it."""

    def __init__(self, top):
        self.top = top
        for key, (folder, package, version, date) in DEBIAN.items():
            setattr(self, key, os.path.join(top, folder))
            write(os.path.join(top, "%s_%s.dsc" % (package, version)),
                  "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\nFormat: 3.0 (quilt)\n"
                  "Source: %s\nBinary: lib%s\nVersion: %s\nHomepage: https://%s.example/\n"
                  % (package, package, version, package))
            write(os.path.join(top, folder, "debian", "changelog"),
                  "%s (%s) bookworm; urgency=medium\n\n  * An entry.\n\n -- A Maintainer <a@example.org>  %s\n"
                  % (package, version, date))
        # A .dsc of another revision's folder, not unpacked here.
        write(os.path.join(top, "icu_71.1-3.dsc"), "Source: icu\nVersion: 71.1-3\n")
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

        write(os.path.join(self.icu, "LICENSE"), "ICU licence\n")
        write(os.path.join(self.sqlite, "LICENSE.md"), "The author disclaims copyright\n")
        self.mdbtools = os.path.join(top, "mdbtools")
        write(os.path.join(self.mdbtools, "COPYING.LIB"), "GNU Library General Public License\n")
        self.mdbtools_tarball = os.path.join(top, "third_party", "mdbtools-1.0.0.tar.gz")
        write(self.mdbtools_tarball, "release tarball\n")
        self.gcc = os.path.join(top, "gcc-copyright")
        write(self.gcc, "GCC RUNTIME LIBRARY EXCEPTION\n")
        self.mingw = os.path.join(top, "mingw-copyright")
        write(self.mingw, "mingw-w64 copyright\n")
        self.dpkg_query = os.path.join(top, "dpkg-query")
        write(self.dpkg_query, DPKG_QUERY)
        os.chmod(self.dpkg_query, 0o755)
        # The project's own tree: its version, contact and copyright.
        self.project = os.path.join(top, "project")
        shutil.copy(os.path.join(ROOT, "LICENSE"), os.path.join(top, "LICENSE.tmp"))
        os.makedirs(self.project)
        shutil.move(os.path.join(top, "LICENSE.tmp"), os.path.join(self.project, "LICENSE"))
        write(os.path.join(self.project, "CMakeLists.txt"),
              'project(tolvex-bds VERSION 2.3.4.0\n        LANGUAGES C CXX)\n'
              'set(TOLVEX_PROJECT_CONTACT "The tolvex-bds developers <tolvex-bds@tolvex.invalid>")\n')

    def collect(self, out, env=None):
        return subprocess.run(
            [sys.executable, COLLECTOR, "--out", out, "--project", self.project, "--qt", self.qt,
             "--qt-bundled", BUNDLED, "--icu", self.icu, "--sqlite", self.sqlite, "--mdbtools", self.mdbtools,
             "--mdbtools-tarball", self.mdbtools_tarball,
             "--mdbtools-patch", os.path.join(ROOT, "scripts", "windows", "mdbtools-wide-paths.patch"),
             "--gcc-copyright", self.gcc, "--mingw-copyright", self.mingw, "--dpkg-query", self.dpkg_query],
            capture_output=True, text=True,
            env=env or {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"})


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

    def spdx(self, **env):
        result = self.sources.collect(self.out, dict(os.environ, **env) if env else None)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.out, collector.SPDX_NAME), encoding="utf-8") as f:
            return f.read()

    def test_spdx_names_each_component_with_its_version_debian_source_and_licence(self):
        document = json.loads(self.spdx())
        self.assertEqual((document["spdxVersion"], document["dataLicense"]), ("SPDX-2.3", "CC0-1.0"))
        self.assertIn("Organization: The tolvex-bds developers (tolvex-bds@tolvex.invalid)",
                      document["creationInfo"]["creators"])
        expected = {  # SPDX id -> version, Debian source package@revision (purl)
            "tolvex-bds": ("2.3.4", None),
            "qtbase": ("6.4.2", "qt6-base@6.4.2%2Bdfsg-10"),
            "icu": ("72.1", "icu@72.1-3%2Bdeb12u1"),
            "sqlite": ("3.40.1", "sqlite3@3.40.1-2%2Bdeb12u2"),
            "libmdb": ("1.0.0", None),
            "gcc-runtime": ("12.2.0", "gcc-mingw-w64@25.2"),
            "winpthreads": ("10.0.0", "mingw-w64@10.0.0-3"),
            "mingw-w64-crt": ("10.0.0", "mingw-w64@10.0.0-3"),
        }
        ids = [package["SPDXID"].replace("SPDXRef-Package-", "") for package in document["packages"]]
        self.assertEqual(len(ids), len(set(ids)))
        packages = {package["SPDXID"].replace("SPDXRef-Package-", ""): package for package in document["packages"]}
        for spdx_id in ids:
            self.assertRegex(spdx_id, r"^[A-Za-z0-9.-]+$")
        qt_parts = {"qt-" + component.replace("_", "-") for component in self.sources.components}
        self.assertEqual(sorted(packages), sorted(set(expected) | qt_parts))
        declared = {info["licenseId"] for info in document.get("hasExtractedLicensingInfos", [])}
        for key, (version, source) in expected.items():
            package = packages[key]
            with self.subTest(key):
                self.assertEqual(package["versionInfo"], version)
                refs = [ref["referenceLocator"] for ref in package.get("externalRefs", [])]
                if source:
                    self.assertIn("pkg:deb/debian/%s?arch=source&distro=bookworm" % source, refs)
                    self.assertIn(urllib.parse.unquote(source).replace("@", " "), package["sourceInfo"])
                for field in ("licenseConcluded", "licenseDeclared"):
                    self.assertNotEqual(package[field], "NOASSERTION")
                    for reference in re.findall(r"LicenseRef-[\w.-]+", package[field]):
                        self.assertIn(reference, declared)
                for notice in re.findall(r"tolvex-bds\\licencias\\([\w.+-]+\w)", package["comment"]):
                    self.assertTrue(os.path.isfile(os.path.join(self.out, notice)), notice)
        self.assertEqual(packages["libmdb"]["checksums"][0]["checksumValue"],
                         hashlib.sha256(b"release tarball\n").hexdigest())
        relations = {(r["spdxElementId"], r["relationshipType"], r["relatedSpdxElement"])
                     for r in document["relationships"]}
        program = "SPDXRef-Package-tolvex-bds"
        self.assertEqual(relations, {("SPDXRef-DOCUMENT", "DESCRIBES", program)} | {
            (program, "CONTAINS", "SPDXRef-Package-" + key) for key in expected if key != "tolvex-bds"} | {
            ("SPDXRef-Package-qtbase", "CONTAINS", "SPDXRef-Package-" + key) for key in qt_parts})
        # The code Qt builds into its DLLs: each part with the DLL that holds it.
        public_domain = packages["qt-" + self.sources.public_domain]
        self.assertEqual(public_domain["licenseConcluded"], "LicenseRef-public-domain")
        self.assertIn("tolvex-bds\\Qt6Core.dll", public_domain["comment"])
        self.assertEqual(packages["qt-harfbuzz-ng"]["licenseConcluded"], "NOASSERTION")
        self.assertIn("tolvex-bds\\Qt6Gui.dll", packages["qt-harfbuzz-ng"]["comment"])

    def test_licence_expression_of_a_qt_component(self):
        cases = [
            ({"LicenseId": "BSD-3-Clause"}, "BSD-3-Clause"),
            ({"LicenseId": "FTL OR GPL-2.0-only"}, "FTL OR GPL-2.0-only"),
            ({"LicenseId": "(MIT OR Apache-2.0) AND BSD-3-Clause"}, "(MIT OR Apache-2.0) AND BSD-3-Clause"),
            ({"LicenseId": "GPL-3.0-only WITH Qt-GPL-exception-1.0"}, "GPL-3.0-only WITH Qt-GPL-exception-1.0"),
            ({"LicenseId": "Public Domain", "License": "Public Domain"}, "LicenseRef-public-domain"),
            ({"License": "Public domain"}, "LicenseRef-public-domain"),
            ({"LicenseId": "LicenseRef-Qt-Commercial"}, "NOASSERTION"),
            ({"LicenseId": "MIT AND"}, "NOASSERTION"),
            ({"License": "Some licence"}, "NOASSERTION"),
        ]
        for entry, expected in cases:
            with self.subTest(entry):
                self.assertEqual(collector.licence_expression(entry), expected)

    def test_spdx_names_each_shipped_program_and_dll_in_one_package(self):
        document = json.loads(self.spdx())
        with open(THIRD_PARTY, encoding="utf-8") as f:
            shipped = {name if name in collector.PROGRAM_FILES else "tolvex-bds\\" + name
                       for name in checker.BINARY.findall(f.read())}
        named = []
        for package in document["packages"]:
            files = checker.SPDX_FILES.search(package["comment"])
            if files and not files.group(1).startswith("none"):
                named += files.group(1).split(", ")
        self.assertEqual(sorted(named), sorted(shipped))

    def test_spdx_is_the_same_for_the_same_sources(self):
        first = self.spdx()
        self.assertEqual(json.loads(first)["creationInfo"]["created"], "2025-07-02T08:00:00Z")
        moved = os.path.join(self.tmp, "elsewhere")
        shutil.move(self.sources.top, moved)
        self.sources = Sources(os.path.join(self.tmp, "src"))
        self.assertEqual(self.spdx(), first)
        dated = json.loads(self.spdx(SOURCE_DATE_EPOCH="1700000000"))
        self.assertEqual(dated["creationInfo"]["created"], "2023-11-14T22:13:20Z")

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
            ("no .dsc of the ICU source",
             lambda: os.remove(os.path.join(self.sources.top, "icu_72.1-3+deb12u1.dsc")), "icu-72.1"),
            ("two .dsc files of the Qt source",
             lambda: shutil.copy(os.path.join(self.sources.top, "qt6-base_6.4.2+dfsg-10.dsc"),
                                 os.path.join(self.sources.top, "qt6-base_6.4.2+dfsg-10-copy.dsc")),
             "qt6-base-6.4.2+dfsg"),
            ("no dated changelog entry",
             lambda: write(os.path.join(self.sources.sqlite, "debian", "changelog"), "sqlite3 (3.40.1-2)\n"),
             "sqlite3-3.40.1"),
            ("a runtime package not installed",
             lambda: write(self.sources.dpkg_query, "#!/bin/sh\necho 'dpkg-query: no packages found matching "
                           "mingw-w64-x86-64-dev' >&2\nexit 1\n"), "mingw-w64-x86-64-dev"),
            ("no project contact",
             lambda: write(os.path.join(self.sources.project, "CMakeLists.txt"),
                           "project(tolvex-bds VERSION 2.3.4.0)\n"), "TOLVEX_PROJECT_CONTACT"),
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
        # The programs, and beside them the folder tolvex-bds with the rest.
        self.package = os.path.join(self.tmp, "package")
        self.folder = os.path.join(self.package, "tolvex-bds")
        result = sources.collect(os.path.join(self.folder, "licencias"))
        self.assertEqual(result.returncode, 0, result.stderr)
        shutil.copy(THIRD_PARTY, self.folder)
        shutil.copy(os.path.join(ROOT, "LICENSE"), os.path.join(self.folder, "LICENSE.txt"))
        with open(THIRD_PARTY, encoding="utf-8") as f:
            self.binaries = sorted(set(checker.BINARY.findall(f.read())))
        for binary in self.binaries:
            top = self.package if binary in collector.PROGRAM_FILES else self.folder
            write(os.path.join(top, *binary.split("\\")), "")
        write(os.path.join(self.folder, "ejemplo", "DBTAB.MDB"), "")
        self.bundled = collector.read_bundled_list(BUNDLED)

    def faults(self, version="2.3.4"):
        return checker.faults(self.package, self.bundled, version)

    def edit_spdx(self, change):
        path = os.path.join(self.folder, "licencias", collector.SPDX_NAME)
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
        change({package["SPDXID"].replace("SPDXRef-Package-", ""): package for package in document["packages"]})
        with open(path, "w", encoding="utf-8") as f:
            json.dump(document, f)

    def test_the_package_as_built_passes(self):
        self.assertIn("libstdc++-6.dll", self.binaries)
        self.assertIn("platforms\\qwindows.dll", self.binaries)
        self.assertTrue(os.path.isfile(os.path.join(self.package, "tolvex-jet-reader.exe")))
        self.assertEqual(self.faults(), [])

    def test_each_fault_is_reported(self):
        p, f = self.package, self.folder
        third_party = os.path.join(f, "THIRD-PARTY.txt")

        def replace_in_third_party(old, new):
            with open(third_party, encoding="utf-8") as file:
                text = file.read()
            self.assertIn(old, text)
            write(third_party, text.replace(old, new))

        def move_libmdb(packages):
            packages["sqlite"]["comment"] = packages["sqlite"]["comment"].replace(
                "libsqlite3-0.dll", "libsqlite3-0.dll, tolvex-bds\\libmdb-3.dll")

        cases = [
            ("no THIRD-PARTY.txt in tolvex-bds", lambda: shutil.move(third_party, p), "THIRD-PARTY.txt"),
            ("a notice THIRD-PARTY.txt names is missing",
             lambda: os.remove(os.path.join(f, "licencias", "GPL-3.0.txt")), "licencias\\GPL-3.0.txt"),
            ("the program's licence beside the programs, not in tolvex-bds",
             lambda: shutil.move(os.path.join(f, "LICENSE.txt"), p), "LICENSE.txt"),
            ("a notice of something not shipped",
             lambda: write(os.path.join(f, "licencias", "GoogleTest-LICENSE"), "x"), "GoogleTest-LICENSE"),
            ("a DLL without a notice",
             lambda: write(os.path.join(f, "libjpeg-8.dll"), ""), "libjpeg-8.dll"),
            ("a DLL beside the programs",
             lambda: shutil.move(os.path.join(f, "libmdb-3.dll"), p), "libmdb-3.dll"),
            ("a plugin without a notice",
             lambda: write(os.path.join(f, "imageformats", "qjpeg.dll"), ""), "imageformats\\qjpeg.dll"),
            ("a DLL named but not shipped",
             lambda: os.remove(os.path.join(f, "libmdb-3.dll")), "libmdb-3.dll"),
            ("a bundled component without its notice",
             lambda: write(os.path.join(f, "licencias", "Qt6Gui-third-party.txt"), "FreeType [freetype]\n"),
             "harfbuzz-ng"),
            ("no SPDX document",
             lambda: os.remove(os.path.join(f, "licencias", collector.SPDX_NAME)), "tolvex-bds.spdx.json"),
            ("the SPDX document is not JSON",
             lambda: write(os.path.join(f, "licencias", collector.SPDX_NAME), "{"), "tolvex-bds.spdx.json"),
            ("a DLL in no SPDX package",
             lambda: self.edit_spdx(lambda packages: packages["libmdb"].update(comment="")), "libmdb-3.dll"),
            ("a DLL in two SPDX packages", lambda: self.edit_spdx(move_libmdb), "libmdb-3.dll"),
            ("another Debian revision in THIRD-PARTY.txt",
             lambda: replace_in_third_party("icu 72.1-3+deb12u1", "icu 72.1-3"), "icu 72.1-3+deb12u1"),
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
        self.assertTrue(any("not version 9.9.9" in problem for problem in self.faults("9.9.9")))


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
        notices = collector.qt_third_party(
            collector.bundled_components(qt, collector.read_bundled_list(BUNDLED)))
        self.assertEqual(sorted(notices), ["Qt6Core-third-party.txt", "Qt6Gui-third-party.txt"])


if __name__ == "__main__":
    unittest.main()
