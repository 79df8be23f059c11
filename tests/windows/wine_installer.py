"""The Windows installer under Wine, run silently (/S) in a prefix of its own.

The installer is a guest in another application's folder: it writes only
tolvex-bds.exe, tolvex-jet-reader.exe and the folder tolvex-bds\, refuses to
overwrite a file it did not install, and its uninstaller deletes only files
whose content is what it installed. Steps, each on the state the one before
left:
  1. On Windows 8.1 the installer refuses (exit code 3) and installs nothing.
  2. Per user, the default: the packaged files in the user's programs folder,
     the record of what was installed (tolvex-bds\instalado.txt, each file's
     SHA-256), the Start-menu entry and the uninstall entry under HKCU, both
     named with the folder, none under HKLM. The Start-menu entry starts the
     program, which reaches its working caption on a catalogue put beside it;
     while it runs a newer installer refuses (exit code 4) and changes nothing.
  3. A newer version over it (built here from the same staged files with
     makensis, one file changed and one dropped): the same folder, one
     entry with the new version, the changed file replaced, the dropped file
     gone, the catalogue kept.
  4. The quiet uninstall command of the entry: everything installed is gone
     but a file the user changed; the catalogue and that file stay.
  5. Folders seeded with files of another application: names the package
     does not use (LEAME.txt, Uninstall.exe, libsqlite3-0.dll beside the
     catalogue) are left byte-identical through an install and an uninstall;
     a file where the package would write one (tolvex-bds.exe,
     tolvex-bds\Qt6Core.dll, a folder named tolvex-bds.exe) stops the
     install with exit code 6 and the folder byte-identical, no entry.
  6. Two folders: a second install adds a second installation (its own
     entry and Start-menu entry); uninstalling one leaves the other whole.
  7. /AllUsers into a folder ordinary users can write to is refused (exit
     code 7, nothing written); into a catalogue's folder only administrators
     can write to, whose path has blanks, accents and letters outside the
     ANSI code page, it installs: the entry under HKLM, the Start-menu entry
     for every user, which opens that catalogue; the quiet uninstall leaves
     the catalogue and its folder.
  8. The installer's pages, run by hand (a helper program reads and clicks
     their controls): the mode page in correct Spanish, the licence shown
     for information (Siguiente, not Acepto), and the folder page, on the
     folder of step 7 (/D= quoted), saying a DBTAB.MDB is there, then, with
     other folders typed in, that none is, with "Instalar" disabled until the
     box "aunque no tenga DBTAB.MDB" is ticked; installed into a folder
     without a catalogue, the finish page offers no "Abrir"; installed into
     a folder with one (/D= bare), it offers "Abrir", unticked, and, ticked,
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

DISPLAY_NAME = "Bases de Datos de Tolvex 30"
PUBLISHER = "The tolvex-bds developers"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
OWN = "tolvex-bds"
UNINSTALLER = OWN + "/Uninstall.exe"
RECORD = OWN + "/instalado.txt"
EXIT_OLD_WINDOWS = 3
EXIT_PROGRAM_RUNNING = 4
EXIT_FOREIGN_FILE = 6
EXIT_USERS_CAN_WRITE = 7
CATALOGUE_FOLDER = r"C:\Datos de Tolvex ñandú Ω 日本\Tolvex 30"


def folder_id(folder):
    """The id that names a folder's uninstall entry, as the installer makes it."""
    return hashlib.sha256(folder.rstrip("\\").lower().encode("utf-8")).hexdigest()[:16]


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

    def entries(self, root):
        """{key name: {value: data}} of the program's uninstall entries under
        root (HKCU or HKLM). Exported to a .reg file (UTF-16): reg's own
        output is in the console's code page, which lacks most letters."""
        exported = os.path.join(os.path.dirname(self.path), "entries.reg")
        done = self.run("reg", "export", "%s\\%s" % (root, UNINSTALL), wp.windows_path(exported), "/y")
        if done.returncode != 0:
            return {}
        with open(exported, encoding="utf-16") as f:
            text = f.read()
        os.remove(exported)
        found = {}
        for section in re.split(r"^\[", text, flags=re.M)[1:]:
            header, _, body = section.partition("\n")
            name = header.rstrip("]\r").rsplit("\\", 1)[-1]
            if not name.lower().startswith("tolvex-bds"):
                continue
            values = {}
            for value, string, dword in re.findall(
                    r'^"((?:[^"\\]|\\.)*)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))\r?$', body, re.M):
                unescape = lambda text: re.sub(r"\\(.)", r"\1", text)  # noqa: E731
                values[unescape(value)] = int(dword, 16) if dword else unescape(string)
            found[name] = values
        return found

    def entry(self, root, folder):
        """The uninstall entry of the installation in folder, or None."""
        return self.entries(root).get("tolvex-bds-" + folder_id(folder))

    def shortcuts(self):
        """The Start-menu entries of the program: per user and for all users."""
        found = []
        for top in (os.path.join(self.path, "drive_c", "users"), os.path.join(self.path, "drive_c", "ProgramData")):
            for folder, _, files in os.walk(top):
                found += [os.path.join(folder, name) for name in files
                          if name.startswith(DISPLAY_NAME) and name.endswith(".lnk")]
        return sorted(found)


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
    last part, tolvex-bds\\LEAME.txt changed, tolvex-bds\\LICENSE.txt no
    longer shipped; signed, with its uninstaller, by the certificate when
    there is one."""
    project_path = os.path.abspath(project_path)
    with open(project_path, encoding="utf-8") as f:
        project = f.read()
    staged, version = nsis_define(project, "INST_DIR"), nsis_define(project, "APP_VERSION")
    parts = version.split(".")
    newer = ".".join(parts[:-1] + [str(int(parts[-1]) + 1)])
    files = os.path.join(work, "newer-files")
    shutil.copytree(staged, files)
    with open(os.path.join(files, OWN, "LEAME.txt"), "ab") as f:
        f.write(b"\r\nVersion " + newer.encode() + b"\r\n")
    os.remove(os.path.join(files, OWN, "LICENSE.txt"))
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
    check(values is not None, "no uninstall entry for %s" % folder)
    check(values.get("DisplayName") == "%s (%s)" % (DISPLAY_NAME, folder), "DisplayName %r" % values.get("DisplayName"))
    check(values.get("DisplayVersion") == version, "DisplayVersion %r, not %r" % (values.get("DisplayVersion"), version))
    check(values.get("Publisher") == PUBLISHER, "Publisher %r" % values.get("Publisher"))
    check(values.get("InstallLocation", "").lower() == folder.lower(),
          "InstallLocation %r, not %r" % (values.get("InstallLocation"), folder))
    check(values.get("DisplayIcon", "").lower() == (folder + "\\tolvex-bds.exe").lower(),
          "DisplayIcon %r" % values.get("DisplayIcon"))
    uninstaller = '"%s\\tolvex-bds\\Uninstall.exe" /%s' % (folder, mode)
    check(values.get("UninstallString", "").lower() == uninstaller.lower(),
          "UninstallString %r, not %r" % (values.get("UninstallString"), uninstaller))
    check(values.get("QuietUninstallString", "").lower() == (uninstaller + " /S").lower(),
          "QuietUninstallString %r" % values.get("QuietUninstallString"))
    size = values.get("EstimatedSize", 0)
    check(abs(size - estimated_kib) <= estimated_kib * 0.05 + 64,
          "EstimatedSize %s KiB, the files take %d KiB" % (size, estimated_kib))


def check_installed(prefix, folder, expected, others=()):
    """The installed folder holds exactly the expected files, the
    uninstaller and the record, and what others put there (`others`: names
    relative to the folder); beside the programs only the two programs and
    tolvex-bds\\. The record lists every file installed with its SHA-256."""
    installed = tree(prefix.unix(folder))
    for name, digest in expected.items():
        check(name in installed, "%s not installed" % name)
        check(installed[name] == digest, "%s differs from the package's" % name)
    check(UNINSTALLER in installed and RECORD in installed, "no uninstaller or no record")
    extra = set(installed) - set(expected) - {UNINSTALLER, RECORD} - set(others)
    check(not extra, "installed besides the package's files: %s" % sorted(extra))
    top = {name.split("/")[0] for name in installed} - {name.split("/")[0] for name in others}
    check(top == {"tolvex-bds.exe", "tolvex-jet-reader.exe", OWN}, "beside the programs: %s" % sorted(top))
    with open(os.path.join(prefix.unix(folder), RECORD), encoding="utf-8") as f:
        lines = f.read().splitlines()
    check(lines and lines[0].startswith("# tolvex-bds"), "the record has no header: %r" % lines[:1])
    recorded = dict((path.replace("\\", "/"), digest) for digest, path in (line.split(" ", 1) for line in lines[1:] if line))
    wanted = {name: installed[name] for name in list(expected) + [UNINSTALLER]}
    check(recorded == wanted, "the record lists %s, not what was installed %s"
          % (sorted(set(recorded) ^ set(wanted)) or "other digests", sorted(wanted)[:3]))
    return installed


def uninstall_quietly(prefix, values):
    """Runs the entry's QuietUninstallString as Windows would, by its path
    there (the uninstaller copies itself away and returns at once: wait for
    every process of the prefix)."""
    command = values["QuietUninstallString"]
    match = re.match(r'"([^"]+)"\s*(.*)', command)
    check(match, "QuietUninstallString %r is not a quoted program and its arguments" % command)
    done = prefix.run(match.group(1), *match.group(2).split(), wait=True)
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
        wins); a ticked button's text ends in " [x]", a disabled control's
        in " [off]"."""
        found = {}
        for line in out.splitlines():
            parts = line.split("\t")
            if len(parts) >= 5:
                found[int(parts[0])] = (parts[2].replace("\\n", "\n") + (" [x]" if parts[3] == "1" else "")
                                        + (" [off]" if parts[4] == "0" else ""))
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


def control(texts, start):
    """The id of the control whose text starts with `start`, or None."""
    return next((control for control, text in texts.items() if text.startswith(start)), None)


def folder_state(texts):
    return next((text for text in texts.values() if "HAY un DBTAB.MDB" in text or "NO hay" in text), "")


def run_pages(desktop, helper, installer, folder, last_folder=None, screenshot=None):
    """Goes through the pages to the finish page and returns it (Pages) and
    its texts; checks the mode, licence and folder pages on the way. The
    folder page opens on `folder` (from /D=, which must hold a DBTAB.MDB);
    `last_folder` (without one) is typed in, and ticked for, before going on."""
    subprocess.Popen([wp.WINE, installer, "/D=" + folder], env=desktop.env, stdin=subprocess.DEVNULL,
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pages = Pages(desktop, helper)
    texts = pages.wait_for(lambda t: control(t, "Solo para mí") is not None, "the mode page")
    joined = " ".join(texts.values())
    check("Para todos los usuarios de este equipo" in joined and "permisos de administrador" in joined,
          "mode page: %s" % texts)
    check(texts[control(texts, "Solo para mí")].endswith("[x]"), "mode page: 'Solo para mí' is not the default")
    check("Instación" not in joined and "Siguiente" in texts.get(1, ""), "mode page: %s" % texts)
    pages.call("next")
    texts = pages.wait_for(lambda t: 1000 in t, "the licence page")
    check("MIT License" in texts[1000] and "Acepto" not in texts.get(1, "") and "Siguiente" in texts.get(1, ""),
          "licence page: button %r" % texts.get(1))
    pages.call("next")
    texts = pages.wait_for(lambda t: "HAY un DBTAB.MDB" in folder_state(t), "the folder page on %s" % folder)
    check(folder in texts.values(), "the folder page does not show the /D= folder %r: %s" % (folder, texts))
    check(not texts.get(1, "").endswith("[off]"), "Instalar is disabled beside a catalogue")
    check(control(texts, "Instalar en esta carpeta aunque") is None, "the box 'aunque no tenga' shows beside a catalogue")
    if screenshot:
        window, _ = desktop.wait_for_window(lambda title: "Tolvex 30" in title, "of the installer")
        desktop.screenshot(screenshot, window)
    if last_folder:
        pages.call("set-dir", "C:\\windows")
        texts = pages.wait_for(lambda t: "NO hay" in folder_state(t), "'NO hay' for C:\\windows")
        check(texts.get(1, "").endswith("[off]"), "Instalar is enabled for a folder without a catalogue")
        pages.call("set-dir", last_folder)
        texts = pages.wait_for(lambda t: last_folder in t.values() and "NO hay" in folder_state(t),
                               "'NO hay' for %s" % last_folder)
        anyway = control(texts, "Instalar en esta carpeta aunque")
        check(anyway is not None and texts.get(1, "").endswith("[off]"), "folder page without a catalogue: %s" % texts)
        pages.call("click", str(anyway))
        pages.wait_for(lambda t: t.get(anyway, "").endswith("[x]") and not t.get(1, "").endswith("[off]"),
                       "'Instalar' enabled once the box is ticked")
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
        check(os.path.exists(os.path.join(prefix.unix(empty), "tolvex-bds.exe")),
              "the second installation removed the first one's files")
        check(len(prefix.entries("HKCU")) == 2, "two folders, entries %s" % sorted(prefix.entries("HKCU")))
        pages.call("click", str(offers[0][0]))
        pages.wait_for(lambda t: t.get(offers[0][0], "").endswith("[x]"), "'Abrir' ticked")
        pages.call("next")
        desktop.wait_for_window(lambda title: title == wp.CAPTION, "of the program opened by the finish page", 180)
    print("ok   pages: mode page in Spanish, per user by default; licence for information (Siguiente); folder page"
          " says whether DBTAB.MDB is in the folder as it is typed, 'Instalar' disabled without one until the box"
          " is ticked; finish page offers %r, unticked, only with a catalogue, and, ticked, opens the program"
          % offers[0][1].replace("&", ""))


def seeded_folders(prefix, installer, catalogue):
    """Another application's files in the folder: names the package does not
    use stay as they are through an install and an uninstall; a file (or a
    folder) where the package would write stops the install, nothing changed."""
    theirs = {"LEAME.txt": b"Tolvex 30: leame\r\n", "Uninstall.exe": b"MZ Tolvex 30's own uninstaller",
              "libsqlite3-0.dll": b"MZ Tolvex 30's own SQLite"}
    folder = "C:\\Tolvex Sembrada"
    unix = prefix.unix(folder)
    os.makedirs(unix)
    for name, data in dict(theirs, **{"DBTAB.MDB": catalogue}).items():
        with open(os.path.join(unix, name), "wb") as f:
            f.write(data)
    before = tree(unix)
    code = installer.run("/S", "/D=" + folder)
    check(code == 0, "the install beside another application's files exited with %d" % code)
    after = tree(unix)
    check(all(after[name] == digest for name, digest in before.items()), "the install changed another application's files")
    values = prefix.entry("HKCU", folder)
    uninstall_quietly(prefix, values)
    check(tree(unix) == before, "the uninstall left %s, not what was there before"
          % sorted(set(tree(unix)) ^ set(before)))
    shutil.rmtree(unix)
    print("ok   beside another application's LEAME.txt, Uninstall.exe and libsqlite3-0.dll: installed and"
          " uninstalled, those files byte-identical")

    clashes = [("tolvex-bds.exe", b"MZ another program"), ("tolvex-bds/Qt6Core.dll", b"MZ another Qt"),
               ("tolvex-jet-reader.exe/", None)]
    for name, data in clashes:
        unix = prefix.unix(folder)
        os.makedirs(unix)
        with open(os.path.join(unix, "DBTAB.MDB"), "wb") as f:
            f.write(catalogue)
        path = os.path.join(unix, name.rstrip("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if data is None:
            os.makedirs(path)
            with open(os.path.join(path, "nota.txt"), "wb") as f:
                f.write(b"a folder of another application\r\n")
        else:
            with open(path, "wb") as f:
                f.write(data)
        before = tree(unix)
        code = installer.run("/S", "/D=" + folder)
        check(code == EXIT_FOREIGN_FILE, "with another application's %s the install exited with %d" % (name, code))
        check(tree(unix) == before, "the refused install changed the folder: %s" % sorted(set(tree(unix)) ^ set(before)))
        check(prefix.entry("HKCU", folder) is None, "the refused install left an entry")
        shutil.rmtree(unix)
    print("ok   another application's tolvex-bds.exe, tolvex-bds\\Qt6Core.dll or folder tolvex-jet-reader.exe:"
          " refused (exit code %d), the folder byte-identical, no entry" % EXIT_FOREIGN_FILE)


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
        check(not prefix.entries("HKCU") and not prefix.entries("HKLM") and not prefix.shortcuts(),
              "the installer refused Windows 8.1 but left an entry or a shortcut")
        print("ok   Windows 8.1 refused (exit code %d), nothing installed" % code)
        prefix.set_windows("win10")

        # Per user.
        code = installer.run("/S")
        check(code == 0, "the per-user install exited with %d" % code)
        entries = prefix.entries("HKCU")
        check(len(entries) == 1, "per user: entries %s" % sorted(entries))
        values = next(iter(entries.values()))
        folder = values["InstallLocation"]
        check(re.search(r"\\AppData\\Local\\Programs\\tolvex-bds$", folder, re.I), "per-user folder %r" % folder)
        check(prefix.entry("HKCU", folder) == values, "the entry is not named by its folder's id")
        check_entry(values, version, folder, "CurrentUser", expected_kib)
        check(not prefix.entries("HKLM"), "a per-user install wrote an entry under HKLM")
        check_installed(prefix, folder, expected)
        shortcuts = prefix.shortcuts()
        check(len(shortcuts) == 1 and "AppData" in shortcuts[0]
              and os.path.basename(shortcuts[0]) == "%s (tolvex-bds).lnk" % DISPLAY_NAME, "Start-menu entries: %s" % shortcuts)
        check_shortcut_target(shortcuts[0], folder)
        print("ok   per user: %d files in %s (the two programs and tolvex-bds\\), the record of what was installed,"
              " Start-menu entry and HKCU entry named with the folder (EstimatedSize %d KiB)"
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
            check(prefix.entry("HKCU", folder)["DisplayVersion"] == version, "the refused installer changed the entry")
        print("ok   the Start-menu entry opens the installed program on its catalogue; while it runs the newer"
              " installer refuses (exit code %d)" % code)

        # The newer version over it.
        code = newer.run("/S")
        check(code == 0, "the newer installer exited with %d" % code)
        check(len(prefix.entries("HKCU")) == 1, "more than one entry after the upgrade")
        values = prefix.entry("HKCU", folder)
        check_entry(values, newer_version, folder, "CurrentUser", expected_kib)
        installed = check_installed(prefix, folder, newer_files, others=("DBTAB.MDB",))
        check(OWN + "/LICENSE.txt" not in installed, "the previous version's LICENSE.txt was left")
        check(installed.get("DBTAB.MDB") == hashlib.sha256(catalogue).hexdigest(), "the catalogue was not kept")
        check(len(prefix.shortcuts()) == 1 and not prefix.entries("HKLM"), "more than one installation listed")
        if certificate:
            check(signer(os.path.join(unix_folder, OWN, "Uninstall.exe")) == "/CN=tolvex-bds signing test",
                  "the newer version's uninstaller is not signed")
        print("ok   %s over %s: same folder, one entry, files replaced, the dropped file removed, catalogue kept"
              % (newer_version, version))

        # The user changed a file the program installed: the uninstall keeps it.
        changed = os.path.join(unix_folder, OWN, "LEAME.txt")
        with open(changed, "ab") as f:
            f.write(b"Notas del usuario\r\n")
        uninstall_quietly(prefix, values)
        left = tree(unix_folder)
        check(sorted(left) == ["DBTAB.MDB", OWN + "/LEAME.txt"], "after uninstalling the folder holds %s" % sorted(left))
        check(not prefix.entries("HKCU") and not prefix.shortcuts(), "the entry or the shortcut is left")
        shutil.rmtree(os.path.join(unix_folder, OWN))
        print("ok   quiet uninstall: everything installed removed but the file the user changed; the catalogue kept")

        seeded_folders(prefix, installer, catalogue)

        # Two folders: two installations.
        first, second = "C:\\Empresa Uno", "C:\\Empresa Dos"
        for name in (first, second):
            os.makedirs(prefix.unix(name))
            with open(os.path.join(prefix.unix(name), "DBTAB.MDB"), "wb") as f:
                f.write(catalogue)
            code = installer.run("/S", "/D=" + name)
            check(code == 0, "the install into %s exited with %d" % (name, code))
        check(len(prefix.entries("HKCU")) == 2 and len(prefix.shortcuts()) == 2,
              "two folders: entries %s, Start-menu entries %s" % (sorted(prefix.entries("HKCU")), prefix.shortcuts()))
        uninstall_quietly(prefix, prefix.entry("HKCU", first))
        check(sorted(tree(prefix.unix(first))) == ["DBTAB.MDB"], "the first folder after its uninstall")
        check_installed(prefix, second, expected, others=("DBTAB.MDB",))
        check(prefix.entry("HKCU", second) is not None and len(prefix.shortcuts()) == 1,
              "the second installation lost its entry or its Start-menu entry")
        uninstall_quietly(prefix, prefix.entry("HKCU", second))
        print("ok   two folders: two installations, each with its entry and Start-menu entry; uninstalling one"
              " leaves the other whole")

        # For every user: a folder that ordinary users can write is refused.
        writable = "C:\\Tolvex Compartida"
        os.makedirs(prefix.unix(writable))
        with open(os.path.join(prefix.unix(writable), "DBTAB.MDB"), "wb") as f:
            f.write(catalogue)
        let_users_write(prefix, writable)
        code = installer.run("/S", "/AllUsers", "/D=" + writable)
        check(code == EXIT_USERS_CAN_WRITE, "for every user into a folder users can write: exit code %d" % code)
        check(sorted(tree(prefix.unix(writable))) == ["DBTAB.MDB"] and not prefix.entries("HKLM"),
              "the refused install wrote something")
        print("ok   for every user into a folder that ordinary users can write: refused (exit code %d)" % code)
        check_all_users(prefix, installer, catalogue, version, expected, expected_kib)

        check_pages(prefix, installer.path, CATALOGUE_FOLDER, work, args.page_screenshot)
        print("installer test passed in %.0f s" % (time.monotonic() - started))
    finally:
        subprocess.run(["wineserver", "-k"], env=prefix.env, check=False, stderr=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)
    return 0


def check_all_users(prefix, installer, catalogue, version, expected, expected_kib):
    """/AllUsers with /D= naming a catalogue's folder that only
    administrators can write (as Wine makes a folder)."""
    catalogue_folder = prefix.unix(CATALOGUE_FOLDER)
    os.makedirs(catalogue_folder)
    with open(os.path.join(catalogue_folder, "DBTAB.MDB"), "wb") as f:
        f.write(catalogue)
    code = installer.run("/S", "/AllUsers", "/D=" + CATALOGUE_FOLDER)
    check(code == 0, "the per-machine install exited with %d" % code)
    values = prefix.entry("HKLM", CATALOGUE_FOLDER)
    check(not prefix.entries("HKCU"), "a per-machine install wrote an entry under HKCU")
    check_entry(values, version, CATALOGUE_FOLDER, "AllUsers", expected_kib)
    check_installed(prefix, CATALOGUE_FOLDER, expected, others=("DBTAB.MDB",))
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
    check(not prefix.entries("HKLM") and not prefix.shortcuts(), "the entry or the shortcut is left")
    print("ok   quiet uninstall from the catalogue's folder: the catalogue and its folder kept")


def let_users_write(prefix, folder):
    """Makes folder one that ordinary users can write to. Wine keeps no
    rights of its own on a file: it shows the Unix permissions as them, and
    others' write permission as Everyone's right to write."""
    unix = prefix.unix(folder)
    os.chmod(unix, os.stat(unix).st_mode | 0o002)


if __name__ == "__main__":
    sys.exit(main())
