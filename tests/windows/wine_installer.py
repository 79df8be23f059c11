"""The Windows installer under Wine, run silently (/S) in a prefix of its own.

Steps, each on the state the one before left:
  1. On Windows 8.1 the installer refuses (exit code 3) and installs nothing.
  2. Per user, the default: the packaged files in the user's programs folder,
     the Start-menu entry, the uninstall entry under HKCU (name, version,
     publisher, icon, both uninstall commands, estimated size), none under
     HKLM. The Start-menu entry starts the program, which reaches its working
     caption on a catalogue put beside it; while it runs a newer installer
     refuses (exit code 4) and changes nothing.
  3. A newer version over it (built here from the same staged files with
     makensis, one file changed and one dropped): the same folder, one
     entry with the new version, the changed file replaced, the dropped file
     gone (the previous uninstaller ran first), the catalogue kept.
  4. The quiet uninstall command of the entry: everything installed is gone,
     the catalogue the user put there is not.
  5. /AllUsers with /D= naming a catalogue's folder whose path has blanks,
     accents and letters outside the ANSI code page: the files there, the
     entry under HKLM, the Start-menu entry for every user naming the program
     there, which opens that catalogue; the quiet uninstall leaves the
     catalogue and its folder.
  6. The installer's pages, run by hand (a helper program reads and clicks
     their controls): the mode page in correct Spanish, the licence shown
     for information (Siguiente, not Acepto), and the folder page, on the
     folder of step 5 (/D= quoted), saying a DBTAB.MDB is there, then, with
     other folders typed in, that none is; installed into a folder without a
     catalogue, the finish page offers no "Abrir"; installed again into a
     folder with one (/D= bare), it offers "Abrir", unticked, and, ticked,
     opens the program on that catalogue.

Usage: wine_installer.py --installer build-win/tolvex-bds-1.0.0-win64.exe
           --project build-win/_CPack_Packages/win64/NSIS/project.nsi
           --catalogue tests/data/demo.mdb [--page-screenshot FILE]
Exit code 77 (a skip) when Xvfb, xdotool, Wine, makensis or MinGW-w64 are
missing.
"""

import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_program as wp  # noqa: E402

SHORTCUT = "Bases de Datos de Tolvex 30.lnk"
DISPLAY_NAME = "Bases de Datos de Tolvex 30"
PUBLISHER = "The tolvex-bds developers"
KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\tolvex-bds"
EXIT_OLD_WINDOWS = 3
EXIT_PROGRAM_RUNNING = 4
CATALOGUE_FOLDER = r"C:\Datos de Tolvex ñandú Ω 日本\Tolvex 30"


def tree(folder):
    """{relative path with '/': SHA-256} of every file under folder."""
    found = {}
    for top, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder).replace(os.sep, "/")] = hashlib.sha256(f.read()).hexdigest()
    return found


def nsis_define(project, name):
    match = re.search(r'!define %s "([^"]*)"' % name, project)
    if not match:
        raise AssertionError("no %s in the installer's script" % name)
    return match.group(1)


def run_to_file(command, env, timeout):
    """subprocess.run with the output through a file, not a pipe: a Wine
    process that the command starts (wineserver, the desktop) would keep a
    pipe open after the command ended."""
    with tempfile.TemporaryFile() as out:
        done = subprocess.run(command, env=env, stdout=out, stderr=subprocess.STDOUT, timeout=timeout, check=False)
        out.seek(0)
        done.stdout = out.read()
    return done


class Prefix:
    """A Wine prefix of its own, made for this test and removed after it."""

    def __init__(self, work):
        self.path = os.path.join(work, "wine-prefix")
        self.env = wp.wine_environment(self.path)

    def run(self, *args, wait=False, timeout=300):
        """Runs a program; with wait, also waits for every process it started."""
        done = run_to_file([wp.WINE] + list(args), self.env, timeout)
        if wait:
            self.wait()
        return done

    def wait(self):
        subprocess.run(["wineserver", "-w"], env=self.env, check=False, timeout=300)

    def make(self, windows_version):
        self.run("wineboot", "--init", wait=True)
        self.set_windows(windows_version)

    def set_windows(self, version):
        if self.run("winecfg", "/v", version, wait=True).returncode != 0:
            raise AssertionError("winecfg /v %s failed" % version)

    def unix(self, windows_path):
        """The Unix path of a path on drive C: or Z:."""
        drive, rest = windows_path[:2].upper(), windows_path[3:].replace("\\", "/")
        if drive == "C:":
            return os.path.join(self.path, "drive_c", rest)
        if drive == "Z:":
            return "/" + rest
        raise AssertionError("no Unix path for %r" % windows_path)

    def key(self, root):
        """The values of the uninstall entry under root (HKCU or HKLM), or
        None. Exported to a .reg file (UTF-16): reg's own output is in the
        console's code page, which lacks most letters."""
        exported = os.path.join(os.path.dirname(self.path), "key.reg")
        done = self.run("reg", "export", "%s\\%s" % (root, KEY), wp.windows_path(exported), "/y")
        if done.returncode != 0:
            return None
        with open(exported, encoding="utf-16") as f:
            text = f.read()
        os.remove(exported)
        values = {}
        for name, string, dword in re.findall(r'^"((?:[^"\\]|\\.)*)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))$',
                                              text, re.M):
            unescape = lambda text: re.sub(r"\\(.)", r"\1", text)  # noqa: E731
            values[unescape(name)] = int(dword, 16) if dword else unescape(string)
        return values

    def shortcuts(self):
        """The Start-menu entries of the program: per user and for all users."""
        found = []
        for top in (os.path.join(self.path, "drive_c", "users"), os.path.join(self.path, "drive_c", "ProgramData")):
            for folder, _, files in os.walk(top):
                if SHORTCUT in files:
                    found.append(os.path.join(folder, SHORTCUT))
        return found


class Installer:
    def __init__(self, path, prefix):
        self.path, self.prefix = path, prefix

    def run(self, *args):
        return self.prefix.run(self.path, *args).returncode


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def test_certificate(work):
    """A self-signed certificate for the signing hook, or None without the tools."""
    if not shutil.which("openssl") or not shutil.which("osslsigncode"):
        return None
    key, cert, pfx, password = (os.path.join(work, name) for name in ("key.pem", "cert.pem", "cert.pfx", "password"))
    with open(password, "w") as f:
        f.write("prueba\n")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=tolvex-bds signing test", "-keyout", key, "-out", cert], check=True, capture_output=True)
    subprocess.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", pfx, "-passout", "file:" + password],
                   check=True, capture_output=True)
    return pfx, password


def signer(path):
    """The subject of the Authenticode signature of a file, or None."""
    done = subprocess.run(["osslsigncode", "verify", "-in", path], capture_output=True, text=True, check=False)
    match = re.search(r"Subject: (.*)", done.stdout)
    return match.group(1).strip() if match else None


def build_newer(project_path, work, certificate):
    """A newer installer from the staged files of this one: version +1 in its
    last part, LEAME.txt changed, LICENSE.txt no longer shipped; signed, with
    its uninstaller, by the certificate when there is one."""
    project_path = os.path.abspath(project_path)
    with open(project_path, encoding="utf-8") as f:
        project = f.read()
    staged, version = nsis_define(project, "INST_DIR"), nsis_define(project, "APP_VERSION")
    parts = version.split(".")
    newer = ".".join(parts[:-1] + [str(int(parts[-1]) + 1)])
    files = os.path.join(work, "newer-files")
    shutil.copytree(staged, files)
    with open(os.path.join(files, "LEAME.txt"), "ab") as f:
        f.write(b"\r\nVersion " + newer.encode() + b"\r\n")
    os.remove(os.path.join(files, "LICENSE.txt"))
    out = os.path.join(work, "newer-setup.exe")
    env = dict(os.environ)
    env.pop("TOLVEX_SIGN_PKCS12", None)
    if certificate:
        env.update(TOLVEX_SIGN_PKCS12=certificate[0], TOLVEX_SIGN_PASSWORD_FILE=certificate[1])
    done = subprocess.run(["makensis", "-V2", "-DINST_DIR=" + files, "-DAPP_VERSION=" + newer, "-DOUT_FILE=" + out,
                           "-XSetCompressor /FINAL zlib", project_path],
                          cwd=os.path.dirname(project_path), env=env, capture_output=True, text=True, check=False)
    check(done.returncode == 0, "makensis failed on the newer version:\n%s%s" % (done.stdout, done.stderr))
    return out, newer, tree(files), staged, version


def check_entry(values, version, folder, mode, estimated_kib):
    check(values is not None, "no uninstall entry")
    check(values.get("DisplayName") == DISPLAY_NAME, "DisplayName %r" % values.get("DisplayName"))
    check(values.get("DisplayVersion") == version, "DisplayVersion %r, not %r" % (values.get("DisplayVersion"), version))
    check(values.get("Publisher") == PUBLISHER, "Publisher %r" % values.get("Publisher"))
    check(values.get("InstallLocation", "").lower() == folder.lower(),
          "InstallLocation %r, not %r" % (values.get("InstallLocation"), folder))
    check(values.get("DisplayIcon", "").lower() == (folder + "\\tolvex-bds.exe").lower(),
          "DisplayIcon %r" % values.get("DisplayIcon"))
    uninstaller = '"%s\\Uninstall.exe" /%s' % (folder, mode)
    check(values.get("UninstallString", "").lower() == uninstaller.lower(),
          "UninstallString %r, not %r" % (values.get("UninstallString"), uninstaller))
    check(values.get("QuietUninstallString", "").lower() == (uninstaller + " /S").lower(),
          "QuietUninstallString %r" % values.get("QuietUninstallString"))
    size = values.get("EstimatedSize", 0)
    check(abs(size - estimated_kib) <= estimated_kib * 0.05 + 64,
          "EstimatedSize %s KiB, the files take %d KiB" % (size, estimated_kib))


def check_installed(prefix, folder, expected):
    """The installed folder holds exactly the expected files (and the
    uninstaller, and what the user put there)."""
    installed = tree(prefix.unix(folder))
    for name, digest in expected.items():
        check(name in installed, "%s not installed" % name)
        check(installed[name] == digest, "%s differs from the package's" % name)
    check("Uninstall.exe" in installed, "no Uninstall.exe")
    extra = set(installed) - set(expected) - {"Uninstall.exe", "DBTAB.MDB"}
    check(not extra, "installed besides the package's files: %s" % sorted(extra))
    return installed


def uninstall_quietly(prefix, values):
    """Runs the entry's QuietUninstallString (the uninstaller copies itself
    away and returns at once: wait for every process of the prefix)."""
    command = values["QuietUninstallString"]
    match = re.match(r'"([^"]+)"\s*(.*)', command)
    check(match, "QuietUninstallString %r is not a quoted program and its arguments" % command)
    done = prefix.run(prefix.unix(match.group(1)), *match.group(2).split(), wait=True)
    check(done.returncode == 0, "the uninstaller exited with %d" % done.returncode)


def check_shortcut_target(shortcut, folder):
    """The shortcut's Unicode strings name the installed program."""
    with open(shortcut, "rb") as f:
        data = f.read()
    target = (folder + "\\tolvex-bds.exe").encode("utf-16-le")
    check(target in data, "the Start-menu entry does not name %s\\tolvex-bds.exe" % folder)


def start_program(desktop, program, timeout=180):
    """Starts a program file or a shortcut (through the shell, as the Start
    menu does) and waits for the working caption."""
    command = ["start", "/unix", program] if program.endswith(".lnk") else [program]
    log = tempfile.TemporaryFile()
    process = subprocess.Popen([wp.WINE] + command, env=desktop.env, stdin=subprocess.DEVNULL, stdout=log,
                               stderr=subprocess.STDOUT)
    desktop.processes.append(process)
    try:
        return desktop.wait_for_window(lambda title: title == wp.CAPTION, "with the caption %r" % wp.CAPTION, timeout)
    except AssertionError as error:
        log.seek(0)
        raise AssertionError("%s; %s %s; its output: %r" % (error, program, "ended with exit code %s"
                             % process.poll() if process.poll() is not None else "still runs", log.read()[-2000:]))
    finally:
        log.close()


HELPER_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dialog_texts.c")
COMPILER = "x86_64-w64-mingw32-gcc-posix"


class Pages:
    """The installer's window, read and driven through dialog_texts.exe."""

    def __init__(self, desktop, helper):
        self.desktop, self.helper = desktop, helper

    def call(self, *args):
        done = run_to_file([wp.WINE, self.helper, "Tolvex 30"] + list(args), self.desktop.env, 120)
        return done.returncode, done.stdout.decode("utf-8", "replace")

    @staticmethod
    def parse(out):
        """{control id: text} of the visible controls (the last one of an id
        wins); a ticked button's text ends in " [x]"."""
        found = {}
        for line in out.splitlines():
            parts = line.split("\t")
            if len(parts) >= 3:
                found[int(parts[0])] = parts[2].replace("\\n", "\n") + (" [x]" if parts[3:] == ["1"] else "")
        return found

    def wait_for(self, predicate, what, timeout=120):
        deadline = time.monotonic() + timeout
        texts = {}
        while time.monotonic() < deadline:
            code, out = self.call("texts")
            if code == 0:
                texts = self.parse(out)
                if predicate(texts):
                    return texts
            time.sleep(0.5)
        raise AssertionError("the installer never showed %s; shown: %s" % (what, texts))


def run_pages(desktop, helper, installer, folder, last_folder=None, screenshot=None):
    """Goes through the pages to the finish page and returns it (Pages) and
    its texts;
    checks the mode, licence and folder pages on the way. The folder page
    opens on `folder` (from /D=, which must hold a DBTAB.MDB); `last_folder`
    is typed in before going on."""
    subprocess.Popen([wp.WINE, installer, "/D=" + folder], env=desktop.env, stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pages = Pages(desktop, helper)
    texts = pages.wait_for(lambda t: 1202 in t, "the mode page")
    joined = " ".join(texts.values())
    check("Solo para mí" in joined and "Para todos los usuarios de este equipo" in joined, "mode page: %s" % texts)
    check("Instación" not in joined and "Siguiente" in texts.get(1, ""), "mode page: %s" % texts)
    pages.call("next")
    texts = pages.wait_for(lambda t: 1000 in t, "the licence page")
    check("MIT License" in texts[1000] and "Acepto" not in texts.get(1, "") and "Siguiente" in texts.get(1, ""),
          "licence page: button %r" % texts.get(1))
    pages.call("next")
    texts = pages.wait_for(lambda t: 1019 in t, "the folder page")
    check(texts[1019] == folder, "the folder page shows %r, not the /D= folder %r" % (texts[1019], folder))
    check("HAY un DBTAB.MDB" in texts.get(1006, ""), "folder page on a catalogue's folder: %r" % texts.get(1006))
    if screenshot:
        window, _ = desktop.wait_for_window(lambda title: "Tolvex 30" in title, "of the installer")
        desktop.screenshot(screenshot, window)
    if last_folder:
        pages.call("set-dir", "C:\\windows")
        pages.wait_for(lambda t: "NO hay" in t.get(1006, ""), "'NO hay' for C:\\windows")
        pages.call("set-dir", last_folder)
        pages.wait_for(lambda t: t.get(1019) == last_folder and "NO hay" in t.get(1006, ""),
                       "'NO hay' for %s" % last_folder)
    pages.call("next")   # Instalar
    # The button's caption changes before the page's own controls are shown;
    # the page is whole once its text (set as it is shown) can be seen.
    texts = pages.wait_for(lambda t: any(text.startswith("&Terminar") for text in t.values())
                           and any("junto al catálogo" in text or "no hay ningún catálogo" in text
                                   for text in t.values()), "the finish page")
    return pages, texts


def check_pages(prefix, installer, folder, work, screenshot):
    helper = os.path.join(work, "dialog_texts.exe")
    subprocess.run([COMPILER, "-municode", "-O1", "-o", helper, HELPER_SOURCE], check=True)
    empty = "C:\\Sin catalogo"
    bare = "C:\\Tolvex30"
    os.makedirs(prefix.unix(empty))
    os.makedirs(prefix.unix(bare))
    shutil.copy(os.path.join(prefix.unix(folder), "DBTAB.MDB"), prefix.unix(bare))
    with wp.WineDesktop(prefix.path) as desktop:
        pages, texts = run_pages(desktop, helper, installer, folder, last_folder=empty, screenshot=screenshot)
        offers = [text for text in texts.values() if text.startswith("Abrir")]
        check(not offers, "without a catalogue the finish page offers %s" % offers)
        check(any("no hay ningún catálogo" in text for text in texts.values()), "finish page: %s" % texts)
        check(os.path.exists(os.path.join(prefix.unix(empty), "tolvex-bds.exe")), "nothing installed in %s" % empty)
        pages.call("next")
        prefix.wait()
        pages, texts = run_pages(desktop, helper, installer, bare)
        offers = [(control, text) for control, text in texts.items() if text.startswith("Abrir")]
        check(len(offers) == 1 and not offers[0][1].endswith("[x]"),
              "with a catalogue the finish page offers %s (one, unticked, expected)" % offers)
        check(not os.path.exists(os.path.join(prefix.unix(empty), "tolvex-bds.exe")),
              "the second install left the first one's files")
        pages.call("click", str(offers[0][0]))
        pages.wait_for(lambda t: t.get(offers[0][0], "").endswith("[x]"), "'Abrir' ticked")
        pages.call("next")
        desktop.wait_for_window(lambda title: title == wp.CAPTION, "of the program opened by the finish page", 180)
    print("ok   pages: mode page in Spanish, licence for information (Siguiente), folder page says whether"
          " DBTAB.MDB is in the folder as it is typed; finish page offers %r, unticked, only with a catalogue,"
          " and, ticked, opens the program" % offers[0][1].replace("&", ""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--installer", required=True)
    parser.add_argument("--project", required=True, help="the installer's NSIS script that CPack wrote")
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--page-screenshot", help="a picture of the folder page")
    args = parser.parse_args()

    missing = [tool for tool in ("Xvfb", "xdotool", "wineserver", "makensis", COMPILER) if shutil.which(tool) is None]
    if missing:
        print("SKIP: the installer test needs %s" % ", ".join(missing))
        return 77
    with open(args.catalogue, "rb") as f:
        catalogue = f.read()

    work = tempfile.mkdtemp(prefix="tolvex-installer-")
    prefix = Prefix(work)
    try:
        started = time.monotonic()
        certificate = test_certificate(work)
        newer_path, newer_version, newer_files, staged, version = build_newer(args.project, work, certificate)
        expected = tree(staged)
        expected_kib = sum(os.path.getsize(os.path.join(staged, name)) for name in expected) // 1024
        installer, newer = Installer(os.path.abspath(args.installer), prefix), Installer(newer_path, prefix)
        signed = ""
        if certificate:
            check(signer(newer_path) == "/CN=tolvex-bds signing test", "the newer installer is not signed")
            signed = ", signed through the signing hook"
        print("ok   newer version %s built from the staged files%s (%.0f s)"
              % (newer_version, signed, time.monotonic() - started))

        prefix.make("win81")
        code = installer.run("/S")
        check(code == EXIT_OLD_WINDOWS, "on Windows 8.1 the installer exited with %d" % code)
        check(prefix.key("HKCU") is None and prefix.key("HKLM") is None and not prefix.shortcuts(),
              "the installer refused Windows 8.1 but left an entry or a shortcut")
        print("ok   Windows 8.1 refused (exit code %d), nothing installed" % code)
        prefix.set_windows("win10")

        # Per user.
        code = installer.run("/S")
        check(code == 0, "the per-user install exited with %d" % code)
        values = prefix.key("HKCU")
        check(values is not None, "no uninstall entry under HKCU")
        folder = values["InstallLocation"]
        check(re.search(r"\\AppData\\Local\\Programs\\tolvex-bds$", folder, re.I), "per-user folder %r" % folder)
        check_entry(values, version, folder, "CurrentUser", expected_kib)
        check(prefix.key("HKLM") is None, "a per-user install wrote an entry under HKLM")
        check_installed(prefix, folder, expected)
        shortcuts = prefix.shortcuts()
        check(len(shortcuts) == 1 and "AppData" in shortcuts[0], "Start-menu entries: %s" % shortcuts)
        check_shortcut_target(shortcuts[0], folder)
        print("ok   per user: %d files in %s, Start-menu entry, HKCU entry (EstimatedSize %d KiB)"
              % (len(expected), folder, values["EstimatedSize"]))

        unix_folder = prefix.unix(folder)
        with open(os.path.join(unix_folder, "DBTAB.MDB"), "wb") as f:
            f.write(catalogue)
        with wp.WineDesktop(prefix.path) as desktop:
            window, _ = start_program(desktop, shortcuts[0])
            wp.check_size(desktop, window)
            before = tree(unix_folder)
            code = newer.run("/S")
            check(code == EXIT_PROGRAM_RUNNING, "with the program running the newer installer exited with %d" % code)
            check(tree(unix_folder) == before, "the refused installer changed the folder")
            check(prefix.key("HKCU")["DisplayVersion"] == version, "the refused installer changed the entry")
        print("ok   the Start-menu entry opens the installed program on its catalogue; while it runs the newer"
              " installer refuses (exit code %d)" % code)

        # The newer version over it.
        code = newer.run("/S")
        check(code == 0, "the newer installer exited with %d" % code)
        values = prefix.key("HKCU")
        check_entry(values, newer_version, folder, "CurrentUser", expected_kib)
        installed = check_installed(prefix, folder, newer_files)
        check("LICENSE.txt" not in installed, "the previous version's LICENSE.txt was left")
        check(installed.get("DBTAB.MDB") == hashlib.sha256(catalogue).hexdigest(), "the catalogue was not kept")
        check(len(prefix.shortcuts()) == 1 and prefix.key("HKLM") is None, "more than one installation listed")
        if certificate:
            check(signer(os.path.join(unix_folder, "Uninstall.exe")) == "/CN=tolvex-bds signing test",
                  "the newer version's uninstaller is not signed")
        print("ok   %s over %s: same folder, one entry, files replaced, the dropped file removed, catalogue kept"
              % (newer_version, version))

        uninstall_quietly(prefix, values)
        left = tree(unix_folder)
        check(list(left) == ["DBTAB.MDB"], "after uninstalling the folder holds %s" % sorted(left))
        check(prefix.key("HKCU") is None and not prefix.shortcuts(), "the entry or the shortcut is left")
        print("ok   quiet uninstall: everything installed removed, the catalogue kept")

        # For every user, into the catalogue's folder.
        catalogue_folder = prefix.unix(CATALOGUE_FOLDER)
        os.makedirs(catalogue_folder)
        with open(os.path.join(catalogue_folder, "DBTAB.MDB"), "wb") as f:
            f.write(catalogue)
        code = installer.run("/S", "/AllUsers", "/D=" + CATALOGUE_FOLDER)
        check(code == 0, "the per-machine install exited with %d" % code)
        values = prefix.key("HKLM")
        check(prefix.key("HKCU") is None, "a per-machine install wrote an entry under HKCU")
        check_entry(values, version, CATALOGUE_FOLDER, "AllUsers", expected_kib)
        check_installed(prefix, CATALOGUE_FOLDER, expected)
        shortcuts = prefix.shortcuts()
        check(len(shortcuts) == 1 and "ProgramData" in shortcuts[0], "Start-menu entries: %s" % shortcuts)
        check_shortcut_target(shortcuts[0], CATALOGUE_FOLDER)
        # Started as a file: Wine's shell resolves a shortcut through its
        # ANSI path, which cannot hold this folder's name (Windows keeps and
        # uses the Unicode one; the test above checks that it is there).
        with wp.WineDesktop(prefix.path) as desktop:
            window, _ = start_program(desktop, os.path.join(catalogue_folder, "tolvex-bds.exe"))
            wp.check_size(desktop, window)
        print("ok   for every user with /D=%s: HKLM entry, Start-menu entry for all users, the program there"
              " opens the catalogue beside it" % CATALOGUE_FOLDER)
        uninstall_quietly(prefix, values)
        check(list(tree(catalogue_folder)) == ["DBTAB.MDB"], "after uninstalling the folder holds %s"
              % sorted(tree(catalogue_folder)))
        check(prefix.key("HKLM") is None and not prefix.shortcuts(), "the entry or the shortcut is left")
        print("ok   quiet uninstall from the catalogue's folder: the catalogue and its folder kept")

        check_pages(prefix, installer.path, CATALOGUE_FOLDER, work, args.page_screenshot)
        print("installer test passed in %.0f s" % (time.monotonic() - started))
    finally:
        subprocess.run(["wineserver", "-k"], env=prefix.env, check=False, stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
