"""The resources of the Windows program files and the installer: each has one
application manifest and a complete version block.

Programs (tolvex-bds.exe, tolvex-jet-reader.exe): the manifest asks for
Common Controls 6 and the private assembly of their DLLs (tolvex-bds), names Windows 10/11, per-monitor DPI awareness v2 and long
paths, and runs as the invoker; the version block names the maker, the
copyright, the internal and original file name, and the project's version.
The installer (--installer): its manifest runs it as the invoker (it asks
for administrator rights only for an install for every user), is DPI aware
(per monitor v2) and names Windows 10; its version block names the product, maker, copyright and
version.

With --leame: the Spanish readme starts with a UTF-8 byte order mark and
ends every line with CR LF, so Notepad shows its accents on every Windows.

Usage: check_resources.py --version 1.0.0.0 [--programs FOLDER] [--installer FILE]
                          [--leame LEAME.txt]
"""

import argparse
import os
import struct
import sys

RT_VERSION, RT_MANIFEST = 16, 24
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def resources(path):
    """[(type, name, language, bytes)] of a PE file's resource section."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise AssertionError("%s is not a PE file" % path)
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva, resource_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not resource_size:
        return []
    table = optional + optional_size
    spans = []
    for i in range(sections):
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        spans.append((virtual_address, max(virtual_size, raw_size), raw_pointer))

    def offset(rva):
        for address, size, pointer in spans:
            if address <= rva < address + size:
                return rva - address + pointer
        raise AssertionError("%s: address %#x is in no section" % (path, rva))

    base = offset(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            if name & 0x80000000:
                length = struct.unpack_from("<H", data, base + (name & 0x7FFFFFFF))[0]
                start = base + (name & 0x7FFFFFFF) + 2
                name = data[start:start + 2 * length].decode("utf-16-le")
            yield name, target

    found = []
    for kind, kind_target in entries(0):
        for name, name_target in entries(kind_target & 0x7FFFFFFF):
            for language, leaf in entries(name_target & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                found.append((kind, name, language, data[offset(rva):offset(rva) + size]))
    return found


def version_block(raw):
    """(file version as a tuple, {string name: value}) of a VS_VERSIONINFO."""
    strings, fixed = {}, None

    def node(at, end_of_parent):
        nonlocal fixed
        length, value_length, kind = struct.unpack_from("<HHH", raw, at)
        end = min(at + length, end_of_parent)
        key_end = at + 6
        while raw[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = raw[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        if key == "VS_VERSION_INFO" and value_length:
            ms, ls = struct.unpack_from("<II", raw, value_at + 8)
            fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        elif kind == 1 and value_length and key not in ("StringFileInfo", "VarFileInfo"):
            strings[key] = raw[value_at:value_at + value_size].decode("utf-16-le").rstrip("\0")
        child = (value_at + value_size + 3) & ~3
        while child + 6 <= end:
            child_length = struct.unpack_from("<H", raw, child)[0]
            if not child_length:
                break
            node(child, end)
            child = (child + child_length + 3) & ~3

    node(0, len(raw))
    return fixed, strings


def one(found, kind, path, what):
    matching = [r for r in found if r[0] == kind]
    if len(matching) != 1:
        raise AssertionError("%s: %d %s resources, not one" % (path, len(matching), what))
    return matching[0]


def check_program(path, version):
    found = resources(path)
    name = os.path.basename(path)
    _, manifest_id, _, manifest = one(found, RT_MANIFEST, path, "manifest")
    text = manifest.decode("utf-8")
    for needed in ('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', WINDOWS_10,
                   ">PerMonitorV2<", "<longPathAware", ">true</longPathAware>", 'level="asInvoker"'):
        if needed not in text:
            raise AssertionError("%s: the manifest lacks %s" % (name, needed))
    if manifest_id != 1:
        raise AssertionError("%s: the manifest is resource %s, not 1" % (name, manifest_id))
    runtime = 'name="tolvex-bds" version="%s"' % ".".join(map(str, version))
    if runtime not in " ".join(text.split()):
        raise AssertionError("%s: the manifest does not depend on the assembly tolvex-bds %s" % (name, version))
    fixed, strings = version_block(one(found, RT_VERSION, path, "version")[3])
    if fixed != version:
        raise AssertionError("%s: file version %s, not %s" % (name, fixed, version))
    for key in ("CompanyName", "LegalCopyright", "InternalName", "FileDescription", "FileVersion",
                "ProductName", "ProductVersion"):
        if not strings.get(key):
            raise AssertionError("%s: the version block has no %s (%s)" % (name, key, strings))
    if strings.get("OriginalFilename") != name:
        raise AssertionError("%s: OriginalFilename %r" % (name, strings.get("OriginalFilename")))
    if "Copyright" not in strings["LegalCopyright"] or strings["CompanyName"] not in strings["LegalCopyright"]:
        raise AssertionError("%s: LegalCopyright %r" % (name, strings["LegalCopyright"]))
    print("ok   %s: manifest (Common Controls 6, its DLLs' assembly, Windows 10, PerMonitorV2, long paths), version %s, %s"
          % (name, ".".join(map(str, fixed)), strings["LegalCopyright"]))


def check_installer(path, version):
    found = resources(path)
    text = one(found, RT_MANIFEST, path, "manifest")[3].decode("utf-8")
    for needed in ("PerMonitorV2", ">true</dpiAware>", WINDOWS_10, ">true</longPathAware>", 'level="asInvoker"'):
        if needed not in text:
            raise AssertionError("installer: the manifest lacks %s" % needed)
    fixed, strings = version_block(one(found, RT_VERSION, path, "version")[3])
    if fixed[:3] != version[:3]:
        raise AssertionError("installer: version %s, not %s" % (fixed, version))
    for key in ("ProductName", "CompanyName", "LegalCopyright", "FileVersion", "ProductVersion", "FileDescription"):
        if not strings.get(key):
            raise AssertionError("installer: the version block has no %s (%s)" % (key, strings))
    print("ok   %s: manifest (run as the invoker, DPI aware per monitor v2, Windows 10), version %s, %s"
          % (os.path.basename(path), ".".join(map(str, fixed)), strings["CompanyName"]))


def check_leame(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xef\xbb\xbf"):
        raise AssertionError("%s has no UTF-8 byte order mark" % path)
    data[3:].decode("utf-8")
    bare = data.replace(b"\r\n", b"").count(b"\n") + data.replace(b"\r\n", b"").count(b"\r")
    if bare or not data.endswith(b"\r\n"):
        raise AssertionError("%s: %d line ends are not CR LF" % (path, bare or 1))
    print("ok   %s: UTF-8 with a byte order mark, CR LF line ends" % os.path.basename(path))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True, help="the project's version, four numbers")
    parser.add_argument("--programs", help="the folder of tolvex-bds.exe and tolvex-jet-reader.exe")
    parser.add_argument("--installer")
    parser.add_argument("--leame")
    args = parser.parse_args()
    version = tuple(int(part) for part in (args.version.split(".") + ["0"] * 4)[:4])
    if args.programs:
        for program in ("tolvex-bds.exe", "tolvex-jet-reader.exe"):
            check_program(os.path.join(args.programs, program), version)
    if args.installer:
        check_installer(args.installer, version)
    if args.leame:
        check_leame(args.leame)
    return 0


if __name__ == "__main__":
    sys.exit(main())
