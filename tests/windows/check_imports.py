"""Every DLL that a shipped .exe or .dll imports is shipped too, or is part
of Windows; and the package keeps to its own names: beside the programs
(in the catalogue's folder) only tolvex-bds.exe, tolvex-jet-reader.exe and
the folder tolvex-bds, whose manifest names every DLL shipped there, the
ones the programs import through it.

Reads the import tables with MinGW's objdump (`objdump -p`) over the folder
the Windows package installs (or the unpacked zip). There is no windeployqt
here: this is what catches a DLL the install rules forgot.

Usage: check_imports.py FOLDER [--objdump x86_64-w64-mingw32-objdump]
"""

import argparse
import os
import re
import subprocess
import sys

# DLLs every supported Windows (10 and later, 64-bit) has in System32.
WINDOWS_DLLS = {
    "advapi32.dll", "authz.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll",
    "d3d11.dll", "d3d12.dll", "d3d9.dll", "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll",
    "imm32.dll", "kernel32.dll", "mpr.dll", "msvcrt.dll", "netapi32.dll", "ntdll.dll",
    "ole32.dll", "oleaut32.dll", "opengl32.dll", "setupapi.dll", "shcore.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "userenv.dll", "uxtheme.dll", "version.dll", "winmm.dll",
    "winspool.drv", "ws2_32.dll", "wtsapi32.dll", "d2d1.dll", "dcomp.dll", "secur32.dll",
    "iphlpapi.dll", "normaliz.dll", "powrprof.dll", "propsys.dll", "rpcrt4.dll", "oleacc.dll",
    "uiautomationcore.dll", "wininet.dll", "d3dcompiler_47.dll",
}
# The API sets of the universal C runtime and of the kernel.
WINDOWS_PATTERNS = (re.compile(r"^api-ms-win-.*\.dll$"), re.compile(r"^ext-ms-win-.*\.dll$"))


def imports(objdump, path):
    out = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=True).stdout
    return [m.group(1) for m in re.finditer(r"^\s*DLL Name:\s*(\S+)", out, re.MULTILINE)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    args = parser.parse_args()

    binaries = []
    for base, _, files in os.walk(args.folder):
        binaries += [os.path.join(base, f) for f in files if f.lower().endswith((".exe", ".dll"))]
    shipped = {os.path.basename(b).lower() for b in binaries}
    if "tolvex-bds.exe" not in shipped:
        print("FAIL: no tolvex-bds.exe under %s" % args.folder)
        return 1

    unmet = []
    top = sorted(os.listdir(args.folder))
    if top != ["tolvex-bds", "tolvex-bds.exe", "tolvex-jet-reader.exe"]:
        unmet.append("the program's folder holds %s, not only the two programs and tolvex-bds" % top)
    manifest_path = os.path.join(args.folder, "tolvex-bds", "tolvex-bds.manifest")
    listed = set()
    if os.path.isfile(manifest_path):
        with open(manifest_path, encoding="utf-8") as f:
            listed = {name.lower() for name in re.findall(r'<file name="([^"]+)"', f.read())}
    else:
        unmet.append("no tolvex-bds\\tolvex-bds.manifest")
    in_assembly = {f.lower() for f in os.listdir(os.path.join(args.folder, "tolvex-bds"))
                   if f.lower().endswith(".dll")} if os.path.isdir(os.path.join(args.folder, "tolvex-bds")) else set()
    if listed != in_assembly:
        unmet.append("the assembly's manifest lists %s, its folder holds %s" % (sorted(listed), sorted(in_assembly)))
    for binary in sorted(binaries):
        for dll in imports(args.objdump, binary):
            name = dll.lower()
            if name in shipped or name in WINDOWS_DLLS or any(p.match(name) for p in WINDOWS_PATTERNS):
                continue
            unmet.append("%s imports %s" % (os.path.relpath(binary, args.folder), dll))
    for line in unmet:
        print("FAIL: " + line)
    print("%d binaries checked, %d DLLs shipped, %d imports unmet" % (len(binaries), len(shipped), len(unmet)))
    return 1 if unmet else 0


if __name__ == "__main__":
    sys.exit(main())
