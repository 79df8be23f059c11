#!/usr/bin/env python3
"""Gathers the licences of what the Windows package ships, from the sources
the SDK was built from, into one folder (the package's tolvex-bds\\licencias\\).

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
  tolvex-bds.spdx.json          the list of the package's components in SPDX
                                2.3: each with its version, the Debian source
                                package and revision it was built from (the
                                .dsc beside each unpacked source; dpkg-query
                                for the MinGW-w64 runtime), its licence and
                                the files it ships

The folder is replaced as a whole, so nothing of an earlier run stays. Any
missing input is an error: a package without a notice must not be built.
The SPDX document is the same for the same inputs: its date is
$SOURCE_DATE_EPOCH, or else the newest entry of the Debian sources'
changelogs.

Usage: collect-licences.py --out DIR --project TREE --qt QT_SOURCE --qt-bundled LIST
         --icu ICU_SOURCE --sqlite SQLITE_SOURCE --mdbtools MDBTOOLS_SOURCE
         --mdbtools-tarball TARBALL --mdbtools-patch PATCH
         --gcc-copyright FILE --mingw-copyright FILE [--dpkg-query PROGRAM]
"""

import argparse
import datetime
import email.utils
import glob
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import uuid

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


def bundled_components(qt, bundled):
    """(dll, its qt_attribution.json entry, the entry's folder) of each
    component of the bundled-code list, in the list's order."""
    attributions = qt_attributions(qt)
    found = []
    for dll, component in bundled:
        entries = attributions.get(component, [])
        if len(entries) != 1:
            raise Missing("Qt source %s: %d components with the Id %r (expected one)"
                          % (qt, len(entries), component))
        found.append((dll,) + entries[0])
    return found


def qt_third_party(components):
    by_dll = {}
    for dll, entry, folder in components:
        by_dll.setdefault(dll, []).append(component_notice(entry, folder))
    notices = {}
    for dll, parts in by_dll.items():
        title = "Code from other projects that Qt builds into %s" % dll
        head = "%s\n%s\n(from the qt_attribution.json files of the Qt source)\n\n" % (title, "=" * len(title))
        notices["%s-third-party.txt" % os.path.splitext(dll)[0]] = head + ("\n%s\n\n" % RULE).join(parts)
    return notices


# --- The SPDX document -------------------------------------------------------

SPDX_NAME = "tolvex-bds.spdx.json"
DISTRO = "bookworm"  # the Debian release the SDK's sources and toolchain come from
PROGRAM_FILES = ["tolvex-bds.exe", "tolvex-jet-reader.exe"]
MDBTOOLS_URL = "https://github.com/mdbtools/mdbtools/releases/download/v{0}/mdbtools-{0}.tar.gz"
# The MinGW-w64 runtime: Debian's binary package that holds the DLLs.
GCC_RUNTIME = "gcc-mingw-w64-x86-64-posix-runtime"
MINGW_DEV = "mingw-w64-x86-64-dev"
PUBLIC_DOMAIN = "LicenseRef-public-domain"


def dsc_fields(text):
    fields = {}
    for line in text.splitlines():
        match = re.match(r"([A-Za-z-]+):\s*(.*)$", line)
        if match:
            fields.setdefault(match.group(1), match.group(2).strip())
    return fields


def upstream_of(version):
    """6.4.2+dfsg of 6.4.2+dfsg-10 (no epoch, no Debian revision)."""
    version = re.sub(r"^\d+:", "", version)
    return version.rsplit("-", 1)[0] if "-" in version else version


def debian_source(folder):
    """(package, version, homepage) of the Debian source package unpacked in
    FOLDER, from the one .dsc beside it that names it."""
    parent, name = os.path.split(os.path.normpath(folder))
    found = []
    for path in sorted(glob.glob(os.path.join(parent, "*.dsc"))):
        fields = dsc_fields(read_text(path))
        package, version = fields.get("Source"), fields.get("Version")
        if package and version and name == "%s-%s" % (package, upstream_of(version)):
            found.append((package, version, fields.get("Homepage")))
    if len(found) != 1:
        raise Missing("%s: %d Debian .dsc files beside it describe it (expected one)" % (folder, len(found)))
    return found[0]


def changelog_date(folder):
    path = os.path.join(folder, "debian", "changelog")
    match = re.search(r"^ -- .*?>  (.+)$", read_text(path), re.MULTILINE)
    if not match:
        raise Missing("%s: no dated entry" % path)
    return email.utils.parsedate_to_datetime(match.group(1)).astimezone(datetime.timezone.utc)


def installed_packages(dpkg_query, names):
    """name -> (version, source package, source version), from dpkg-query."""
    fmt = "${Package}\t${Version}\t${source:Package}\t${source:Version}\n"
    try:
        result = subprocess.run([dpkg_query, "-W", "-f=" + fmt] + names, capture_output=True, text=True)
    except OSError as error:
        raise Missing("%s: %s" % (dpkg_query, error))
    if result.returncode != 0:
        raise Missing("dpkg-query: %s" % (result.stderr.strip() or "failed for %s" % " ".join(names)))
    found = {}
    for line in result.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) == 4:
            found[fields[0].split(":")[0]] = tuple(fields[1:])
    for name in names:
        if name not in found:
            raise Missing("dpkg-query: %s is not installed" % name)
    return found


def project_info(tree):
    """Name, version, contact ("Name <mail>") and copyright line of the project."""
    cmake = read_text(os.path.join(tree, "CMakeLists.txt"))
    project = re.search(r"project\(([\w-]+)\s+VERSION\s+(\d+)\.(\d+)\.(\d+)", cmake)
    contact = re.search(r'set\(TOLVEX_PROJECT_CONTACT\s+"([^"<>]+ <[^"<>@ ]+@[^"<>@ ]+>)"\)', cmake)
    copyright = re.search(r"^Copyright .*$", read_text(os.path.join(tree, "LICENSE")), re.MULTILINE)
    if not project or not contact or not copyright:
        raise Missing("%s: no project version, TOLVEX_PROJECT_CONTACT (\"Name <mail>\") or LICENSE copyright line"
                      % tree)
    return {"name": project.group(1), "version": ".".join(project.group(2, 3, 4)),
            "contact": contact.group(1), "copyright": copyright.group(0)}


def purl(package, version, arch="source"):
    return "pkg:deb/debian/%s@%s?arch=%s&distro=%s" % (
        package, urllib.parse.quote(version, safe=".-_~"), arch, DISTRO)


def purl_ref(locator):
    return {"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl", "referenceLocator": locator}


def spdx_package(key, name, version, licence, files, notices, source, refs, **more):
    package = {
        "SPDXID": "SPDXRef-Package-" + key,
        "name": name,
        "versionInfo": version,
        "downloadLocation": more.pop("download", "NOASSERTION"),
        "filesAnalyzed": False,
        "licenseConcluded": licence,
        "licenseDeclared": more.pop("declared", licence),
        "copyrightText": more.pop("copyright", "NOASSERTION"),
        "sourceInfo": source,
        "comment": "Files in the Windows package: %s. Licence texts: %s." % (
            ", ".join(files) if files else "none of its own (linked into the programs)",
            ", ".join("tolvex-bds\\licencias\\" + name for name in notices)),
    }
    if refs:
        package["externalRefs"] = [purl_ref(ref) for ref in refs]
    package.update(more)
    return package


def debian_package(key, name, folder, licence, files, notices, **more):
    package, version, homepage = debian_source(folder)
    source = "Built from the source package %s %s of Debian 12 (%s), with Debian's patches and no changes of ours." % (
        package, version, DISTRO)
    download = "https://snapshot.debian.org/package/%s/%s/" % (package, urllib.parse.quote(version, safe=".-_~"))
    if homepage:
        more["homepage"] = homepage
    upstream = re.match(r"[\d.]*\d", upstream_of(version)).group(0)
    return spdx_package(key, name, upstream, licence, files, notices, source, [purl(package, version)],
                        download=download, **more)


def runtime_package(key, name, binary, installed, licence, files, notices):
    version, source, source_version = installed[binary]
    text = "Debian 12's binary package %s %s, built from its source package %s %s." % (
        binary, version, source, source_version)
    upstream = re.match(r"[\d.]*\d", upstream_of(version)).group(0)
    return spdx_package(key, name, upstream, licence, files, notices, text,
                        [purl(source, source_version), purl(binary, version, "amd64")],
                        download="https://snapshot.debian.org/package/%s/%s/" % (
                            source, urllib.parse.quote(source_version, safe=".-_~")))


LICENCE_ID = re.compile(r"(?:LicenseRef-)?[A-Za-z0-9][A-Za-z0-9.+-]*")


def licence_expression(entry):
    """The SPDX licence expression of a qt_attribution.json entry: its
    LicenseId when that is one, the public domain when it says so, else
    NOASSERTION (its notice holds the licence's text)."""
    tokens = re.findall(r"[()]|[^\s()]+", entry.get("LicenseId", ""))
    words = [token for token in tokens if token not in "()"]
    if words and all((LICENCE_ID.fullmatch(word) and not word.startswith("LicenseRef-")) if i % 2 == 0
                     else word in ("AND", "OR", "WITH") for i, word in enumerate(words)) and len(words) % 2:
        return " ".join(tokens).replace("( ", "(").replace(" )", ")")
    if "public domain" in entry.get("License", "").lower():
        return PUBLIC_DOMAIN
    return "NOASSERTION"


def qt_bundled_packages(components):
    """A package for each component Qt builds into its DLLs, contained in
    Qt's package: name, version and licence as Qt's attribution gives them."""
    packages = []
    for dll, entry, _ in components:
        key = re.sub(r"[^A-Za-z0-9.-]", "-", entry["Id"])
        notice = "tolvex-bds\\licencias\\%s-third-party.txt" % os.path.splitext(dll)[0]
        package = {
            "SPDXID": "SPDXRef-Package-qt-" + key,
            "name": entry.get("Name", entry["Id"]),
            "downloadLocation": entry.get("DownloadLocation") or "NOASSERTION",
            "filesAnalyzed": False,
            "licenseConcluded": licence_expression(entry),
            "licenseDeclared": licence_expression(entry),
            "copyrightText": (entry.get("Copyright") or "NOASSERTION").strip(),
            "comment": "Built by Qt into tolvex-bds\\%s (its notice: %s)." % (dll, notice),
        }
        if entry.get("Version"):
            package["versionInfo"] = entry["Version"]
        if entry.get("Homepage"):
            package["homepage"] = entry["Homepage"]
        packages.append(package)
    return packages


def in_folder(*names):
    return ["tolvex-bds\\" + name for name in names]


def spdx_document(args, qt_components, created):
    project = project_info(args.project)
    installed = installed_packages(args.dpkg_query, [GCC_RUNTIME, MINGW_DEV])
    tarball = os.path.basename(args.mdbtools_tarball)
    mdbtools = re.fullmatch(r"mdbtools-(\d+(?:\.\d+)+)\.tar\.gz", tarball)
    if not mdbtools or not os.path.isfile(args.mdbtools_tarball):
        raise Missing("%s: not an mdbtools release tarball (mdbtools-VERSION.tar.gz)" % args.mdbtools_tarball)
    with open(args.mdbtools_tarball, "rb") as f:
        tarball_sum = hashlib.sha256(f.read()).hexdigest()
    mdb_version = mdbtools.group(1)
    mail = project["contact"].rsplit("<", 1)[1].rstrip(">")
    organisation = "Organization: %s (%s)" % (project["contact"].rsplit(" <", 1)[0], mail)

    program = spdx_package(
        "tolvex-bds", project["name"], project["version"], "MIT", PROGRAM_FILES, [], 
        "The project's own source, built with the MinGW-w64 toolchain of Debian 12.", [],
        copyright=project["copyright"], supplier=organisation, originator=organisation)
    program["comment"] = "Files in the Windows package: %s. Licence text: tolvex-bds\\LICENSE.txt." % (
        ", ".join(PROGRAM_FILES))
    components = [
        debian_package("qtbase", "Qt qtbase", args.qt, "LGPL-3.0-only",
                       in_folder("Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "platforms\\qwindows.dll",
                                 "styles\\qwindowsvistastyle.dll"),
                       ["LGPL-3.0.txt", "GPL-3.0.txt", "Qt6Core-third-party.txt", "Qt6Gui-third-party.txt"],
                       declared="LGPL-3.0-only OR GPL-2.0-only OR GPL-3.0-only"),
        debian_package("icu", "ICU", args.icu, "Unicode-DFS-2016 AND ICU",
                       in_folder("icuuc72.dll", "icuin72.dll", "icudt72.dll"), ["ICU-LICENSE.txt"]),
        debian_package("sqlite", "SQLite", args.sqlite, "blessing", in_folder("libsqlite3-0.dll"),
                       ["SQLite-LICENSE.txt"]),
        spdx_package("libmdb", "libmdb (mdbtools)", mdb_version, "LGPL-2.0-or-later", in_folder("libmdb-3.dll"),
                     ["libmdb-COPYING.LIB.txt", "libmdb-wide-paths.patch"],
                     "Built from the mdbtools %s release source, without GLib, with one change of ours given "
                     "in full in tolvex-bds\\licencias\\libmdb-wide-paths.patch." % mdb_version,
                     ["pkg:github/mdbtools/mdbtools@v%s" % mdb_version],
                     download=MDBTOOLS_URL.format(mdb_version), homepage="https://github.com/mdbtools/mdbtools",
                     packageFileName=tarball, checksums=[{"algorithm": "SHA256", "checksumValue": tarball_sum}]),
        runtime_package("gcc-runtime", "GCC runtime libraries (libstdc++, libgcc)", GCC_RUNTIME, installed,
                        "GPL-3.0-or-later WITH GCC-exception-3.1", in_folder("libstdc++-6.dll", "libgcc_s_seh-1.dll"),
                        ["GPL-3.0.txt", "MinGW-gcc-runtime-copyright.txt"]),
        runtime_package("winpthreads", "winpthreads (MinGW-w64)", MINGW_DEV, installed, "MIT AND BSD-3-Clause",
                        in_folder("libwinpthread-1.dll"), ["MinGW-w64-copyright.txt"]),
        runtime_package("mingw-w64-crt", "MinGW-w64 start-up code", MINGW_DEV, installed,
                        "ZPL-2.1 AND %s" % PUBLIC_DOMAIN, [], ["MinGW-w64-copyright.txt"]),
    ]
    relationships = [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                      "relatedSpdxElement": program["SPDXID"]}]
    for component in components:
        relationships.append({"spdxElementId": program["SPDXID"], "relationshipType": "CONTAINS",
                              "relatedSpdxElement": component["SPDXID"]})
    qt_parts = qt_bundled_packages(qt_components)
    for part in qt_parts:
        relationships.append({"spdxElementId": "SPDXRef-Package-qtbase", "relationshipType": "CONTAINS",
                              "relatedSpdxElement": part["SPDXID"]})
    components += qt_parts
    name = "%s-%s-win64" % (project["name"], project["version"])
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": name,
        "documentNamespace": "",
        "creationInfo": {
            "created": created.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "creators": [organisation, "Tool: collect-licences.py"],
        },
        "packages": [program] + components,
        "relationships": relationships,
        "hasExtractedLicensingInfos": [{
            "licenseId": PUBLIC_DOMAIN,
            "name": "Public domain",
            "extractedText": "Parts of the MinGW-w64 start-up code are in the public domain; "
                             "see tolvex-bds\\licencias\\MinGW-w64-copyright.txt.",
        }],
    }
    # The same content gives the same name space: nothing of the machine or the clock.
    digest = uuid.uuid5(uuid.NAMESPACE_URL, json.dumps(document, sort_keys=True))
    document["documentNamespace"] = "https://%s/spdx/%s-%s" % (mail.split("@", 1)[1], name, digest)
    return json.dumps(document, indent=2, ensure_ascii=False) + "\n"


def creation_date(args):
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch:
        if not epoch.isdigit():
            raise Missing("SOURCE_DATE_EPOCH=%s is not a number of seconds" % epoch)
        return datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    return max(changelog_date(folder) for folder in (args.qt, args.icu, args.sqlite))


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
    components = bundled_components(args.qt, read_bundled_list(args.qt_bundled))
    files.update(qt_third_party(components))
    files[SPDX_NAME] = spdx_document(args, components, creation_date(args))
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for option in ("out", "project", "qt", "qt-bundled", "icu", "sqlite", "mdbtools", "mdbtools-tarball",
                   "mdbtools-patch", "gcc-copyright", "mingw-copyright"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--dpkg-query", default="dpkg-query")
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
