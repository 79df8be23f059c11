"""The Windows program from its zip, under Wine on a private X display.

Unpacks the zip into a temporary folder, puts a catalogue beside
tolvex-bds.exe and starts it with Wine (a private prefix) on Xvfb. Wine shows
each top-level window as an X11 window named by its title, so the checks read
titles and sizes with xdotool and answer message boxes with keys (there is no
window manager: a window gets the keyboard with `windowfocus`).

The program runs with what the package holds and Windows itself: neither
WINEPATH nor QT_PLUGIN_PATH (nor any other QT_ variable) is passed on.

Cases: the sample catalogue reaches the working caption at the working size;
the same from a folder whose path has blanks, accents and letters outside
the ANSI code page; without a catalogue the warning "Cargando datos" comes
first; a catalogue cut in half and one of zero bytes show the step error
dialog ("Error No. ...") and the program survives to its caption. One run
records which DLLs Wine loads (WINEDEBUG=+loaddll) and fails on any that
comes from outside the package's own folder tolvex-bds\\ and Windows, with
decoys of the package's DLLs and plugins (files that are no DLLs) beside the
program, where another application's files of those names would lie. Before
them, a small program (dialog_font.c) checks that the dialogs' font is Wine's
own Tahoma (package fonts-wine; see wine-fonts.conf), not a fallback. One run at 150 %
(Wine's LogPixels 144) expects the window at one and a half times its size.
Screenshots of the first and the last case are written when --screenshot
and --screenshot-150 are given.

Usage: wine_program.py --zip build-win/tolvex-bds-1.0.0-win64.zip
                       --data tests/data [--screenshot docs/screenshot-wine.png]
                       [--screenshot-150 docs/screenshot-wine-150.png]
Exit code 77 (a skip) when Xvfb, xdotool or Wine are missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tolvex_e2e as e2e  # noqa: E402

CAPTION = "Base de datos de Tolvex 30"
# The working size: 10200 x 7500 twips at 96 dpi, the frame included.
WORKING_SIZE = (680, 500)
SIZE_SLACK = 24  # Wine's frame and title bar, which differ with the theme
START_TIMEOUT = 90.0  # a new Wine prefix takes about 15 s to make
# A folder path with a blank, Spanish accents and letters that code page 1252
# (the ANSI code page of a Spanish Windows) does not have.
ODD_FOLDER_NAME = "Catálogo año Ω 日本 "
WINE = shutil.which("wine64") or "/usr/lib/wine/wine64"
HERE = os.path.dirname(os.path.abspath(__file__))
# The fonts Wine sees: the system's and Wine's own (Tahoma for the dialogs).
FONTS_CONF = os.path.normpath(os.path.join(HERE, "..", "..", "scripts", "windows", "wine-fonts.conf"))
COMPILER = "x86_64-w64-mingw32-gcc-posix"


def wine_environment(prefix):
    """The environment of a Windows program under Wine: a private prefix,
    nothing of the build's own (no WINEPATH, no QT_ variables), a UTF-8
    locale (file names pass through as they are), and Wine's own fonts."""
    env = {name: value for name, value in os.environ.items()
           if name != "WINEPATH" and not name.startswith("QT_") and not name.startswith("LC_")}
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", LANG="C.UTF-8",
               FONTCONFIG_FILE=FONTS_CONF)
    env.pop("DISPLAY", None)
    return env


def windows_path(path):
    """Wine's name of a Unix path: drive Z: is the Unix root."""
    return "Z:" + path.replace("/", "\\")


class WineDesktop:
    """Xvfb alone (no window manager, no accessibility bus)."""

    def __init__(self, prefix, screen="1024x768x24"):
        self.tmp = tempfile.mkdtemp(prefix="tolvex-wine-")
        self.env = wine_environment(prefix)
        self.screen = screen
        self.processes = []

    def __enter__(self):
        # A Wine session still running in the prefix (started without a
        # display, by a tool or an installer) would put the windows on its
        # own desktop, not on this display: end it first.
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
        subprocess.run(["wineserver", "-w"], env=self.env, check=False, timeout=60)
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                                 "-nolisten", "tcp", "-fbdir", self.tmp],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        try:
            self.env["DISPLAY"] = ":" + e2e._read_line(read_end, 20, "Xvfb to pick a display")
        finally:
            os.close(read_end)
        return self

    def __exit__(self, *exc):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def xdotool(self, *args):
        done = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, capture_output=True,
                              text=True, timeout=20, check=False)
        return done.stdout.strip() if done.returncode == 0 else ""

    def windows(self):
        """(id, title) of every visible top-level window."""
        found = []
        for window in self.xdotool("search", "--onlyvisible", "--name", ".").split():
            found.append((window, self.xdotool("getwindowname", window)))
        return found

    def wait_for_window(self, predicate, what, timeout=START_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for window, title in self.windows():
                if predicate(title):
                    return window, title
            time.sleep(0.2)
        raise AssertionError("no window %s within %.0f s; shown: %s" % (what, timeout, self.windows()))

    def size(self, window):
        lines = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", window).split())
        return int(lines["WIDTH"]), int(lines["HEIGHT"])

    def answer(self, window, key):
        self.xdotool("windowfocus", "--sync", window, "key", key)

    def screenshot(self, path, window=None):
        """The screen, or the part of it that `window` covers."""
        pixels, width, height = e2e._read_xwd(os.path.join(self.tmp, "Xvfb_screen0"))
        x, y, w, h = 0, 0, width, height
        if window:
            geometry = dict(line.split("=", 1) for line in
                            self.xdotool("getwindowgeometry", "--shell", window).split())
            x, y = max(0, int(geometry["X"])), max(0, int(geometry["Y"]))
            w, h = min(width - x, int(geometry["WIDTH"])), min(height - y, int(geometry["HEIGHT"]))
        rows = [pixels[(y + r) * width * 3 + x * 3:(y + r) * width * 3 + (x + w) * 3] for r in range(h)]
        e2e._write_png(path, w, h, rows)

    def wine(self, *args, timeout=60):
        """Runs a Wine tool (reg, winecfg) in this desktop's prefix."""
        return subprocess.run([WINE] + list(args), env=self.env, capture_output=True, timeout=timeout,
                              check=False)


def start(desktop, folder, stderr=None):
    program = subprocess.Popen([WINE, os.path.join(folder, "tolvex-bds.exe")],
                               cwd=folder, env=desktop.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=stderr or subprocess.DEVNULL)
    desktop.processes.append(program)
    return program


def reach_caption(desktop, program, dialogs):
    """Answers the dialogs whose titles `dialogs` accepts (with Enter, Anular,
    the step error dialog, which Escape does not answer; with Escape,
    Aceptar, a warning) until the window shows
    its working caption; returns the titles answered."""
    answered = []
    seen = set()   # a dialog stays listed for a moment after its answer
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise AssertionError("the program ended (exit code %s)" % program.returncode)
        for window, title in desktop.windows():
            if title == CAPTION:
                return window, answered
            if dialogs(title) and window not in seen:
                seen.add(window)
                answered.append(title)
                desktop.answer(window, "Return" if title.startswith("Error No. ") else "Escape")
                time.sleep(0.5)
        time.sleep(0.2)
    raise AssertionError("no caption %r; shown: %s" % (CAPTION, desktop.windows()))


def check_size(desktop, window, scale=1.0):
    width, height = desktop.size(window)
    expected = (round(WORKING_SIZE[0] * scale), round(WORKING_SIZE[1] * scale))
    slack = SIZE_SLACK * scale
    if abs(width - expected[0]) > slack or abs(height - expected[1]) > slack:
        raise AssertionError("window is %dx%d, not about %dx%d" % (width, height, *expected))
    return width, height


# One line of Wine's loaddll channel: 'Loaded L"C:\\windows\\system32\\x.dll" at ...: builtin'
LOADED_DLL = re.compile(r'Loaded L"((?:[^"\\]|\\.)*)" at \S+: (\w+)')


def loaded_dlls(log):
    """(Windows path, builtin|native) of every DLL Wine's log says it loaded."""
    found = []
    for match in LOADED_DLL.finditer(log):
        path = re.sub(r"\\(.)", r"\1", match.group(1))
        found.append((path, match.group(2)))
    return found


def check_dll_origins(log, folder):
    """Every DLL comes from the package's own folder tolvex-bds\\ or from
    Windows itself, and the package's own Qt, platform and style plugin are
    among them."""
    package = windows_path(os.path.join(folder, "tolvex-bds")).lower() + "\\"
    programs = {windows_path(os.path.join(folder, name)).lower() for name in ("tolvex-bds.exe", "tolvex-jet-reader.exe")}
    dlls = loaded_dlls(log)
    if not dlls:
        raise AssertionError("Wine's log names no loaded DLL")
    strays = [(path, kind) for path, kind in dlls if not path.lower().startswith(package)
              and not path.lower().startswith("c:\\windows\\") and path.lower() not in programs]
    if strays:
        raise AssertionError("DLLs from outside the package's folder tolvex-bds and Windows: %s" % strays)
    from_package = {path[len(package):].lower() for path, _ in dlls if path.lower().startswith(package)}
    for needed in ("qt6core.dll", "platforms\\qwindows.dll", "styles\\qwindowsvistastyle.dll"):
        if needed not in from_package:
            raise AssertionError("%s was not loaded from the package (loaded: %s)" % (needed, sorted(from_package)))
    return len(dlls), len(from_package)


def set_dpi(desktop, dpi):
    """Wine's screen resolution, read when a program starts."""
    done = desktop.wine("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                        "/d", str(dpi), "/f")
    subprocess.run(["wineserver", "-w"], env=desktop.env, check=False, timeout=60)
    if done.returncode != 0:
        raise AssertionError("could not set LogPixels: %s" % done.stderr)


def check_dialog_font(prefix, work):
    """The family of the message-box font and of "MS Shell Dlg 2" in the prefix."""
    if shutil.which(COMPILER) is None:
        print("skip dialog font: no %s" % COMPILER)
        return
    helper = os.path.join(work, "dialog_font.exe")
    subprocess.run([COMPILER, "-O1", "-o", helper, os.path.join(HERE, "dialog_font.c"), "-lgdi32"], check=True)
    with WineDesktop(prefix) as desktop:
        done = subprocess.run([WINE, helper], env=desktop.env, capture_output=True, text=True, timeout=START_TIMEOUT,
                              check=False)
    families = dict(line.split("\t", 1) for line in done.stdout.splitlines() if "\t" in line)
    if done.returncode != 0 or set(families) != {"message-box", "shell-dlg"}:
        raise AssertionError("dialog_font.exe: exit code %d, %r %r" % (done.returncode, done.stdout, done.stderr))
    wrong = {font: family for font, family in families.items() if family != "Tahoma"}
    if wrong:
        raise AssertionError("the dialogs' fonts are %s, not Wine's Tahoma: install fonts-wine "
                             "(scripts/install-deps.sh --windows)" % wrong)
    print("ok   %-22s Tahoma (the message-box font and MS Shell Dlg 2)" % "dialog font")


# What another application may keep in the catalogue's folder under the names
# of the package's DLLs and plugins: files that are no DLLs at all, so that a
# program that loaded one of them would not start.
DECOYS = ("Qt6Core.dll", "Qt6Gui.dll", "libstdc++-6.dll", "libmdb-3.dll", "libsqlite3-0.dll",
          "platforms/qwindows.dll", "styles/qwindowsvistastyle.dll")


def run_case(name, unpacked, prefix, catalogue_bytes, expect_dialog, screenshot=None, folder_name="tolvex-case-",
             trace_dlls=False, dpi=None, decoys=False):
    folder = tempfile.mkdtemp(prefix=folder_name)
    log_path = os.path.join(os.path.dirname(folder), os.path.basename(folder) + "-loaddll.log")
    try:
        shutil.copytree(unpacked, folder, dirs_exist_ok=True)
        for decoy in DECOYS if decoys else ():
            os.makedirs(os.path.dirname(os.path.join(folder, decoy)), exist_ok=True)
            with open(os.path.join(folder, decoy), "wb") as f:
                f.write(b"not a DLL of the package\r\n")
        if catalogue_bytes is not None:
            with open(os.path.join(folder, "DBTAB.MDB"), "wb") as f:
                f.write(catalogue_bytes)
        scale = (dpi or 96) / 96
        with WineDesktop(prefix, "1600x1200x24" if dpi else "1024x768x24") as desktop:
            if dpi:
                set_dpi(desktop, dpi)
            log = None
            if trace_dlls:
                desktop.env["WINEDEBUG"] = "-all,+loaddll"
                log = open(log_path, "w")
            try:
                program = start(desktop, folder, stderr=log)
                window, answered = reach_caption(desktop, program, expect_dialog or (lambda title: False))
                size = check_size(desktop, window, scale)
                if expect_dialog and not answered:
                    raise AssertionError("the expected dialog did not appear")
                time.sleep(1.0)
                if program.poll() is not None:
                    raise AssertionError("the program ended after reaching its caption")
                if screenshot:
                    desktop.screenshot(screenshot, window if dpi else None)
            finally:
                if log:
                    log.close()
                if dpi:
                    subprocess.run(["wineserver", "-k"], env=desktop.env, check=False)
                    desktop.env["WINEDEBUG"] = "-all"
                    desktop.wine("reg", "delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f")
                    subprocess.run(["wineserver", "-w"], env=desktop.env, check=False, timeout=60)
            extra = ""
            if trace_dlls:
                subprocess.run(["wineserver", "-k"], env=desktop.env, check=False)
                with open(log_path, encoding="utf-8", errors="replace") as f:
                    total, own = check_dll_origins(f.read(), folder)
                extra = "; %d DLL loads, %d DLLs of the package, none from elsewhere" % (total, own)
            print("ok   %-22s caption %r at %dx%d; dialogs answered: %s%s" % (name, CAPTION, *size, answered, extra))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if os.path.exists(log_path):
            os.remove(log_path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--prefix", help="the Wine prefix (made when missing)")
    parser.add_argument("--screenshot")
    parser.add_argument("--screenshot-150")
    args = parser.parse_args()

    missing = [tool for tool in ("Xvfb", "xdotool", "wineserver") if shutil.which(tool) is None]
    if missing:
        print("SKIP: the Windows program test needs %s" % ", ".join(missing))
        return 77

    work = tempfile.mkdtemp(prefix="tolvex-zip-")
    try:
        with zipfile.ZipFile(args.zip) as z:
            z.extractall(work)
        tops = os.listdir(work)
        unpacked = os.path.join(work, tops[0]) if len(tops) == 1 else work
        footprint = sorted(os.listdir(unpacked))
        if footprint != ["tolvex-bds", "tolvex-bds.exe", "tolvex-jet-reader.exe"]:
            raise AssertionError("the zip's folder holds %s, not the two programs and tolvex-bds" % footprint)
        print("ok   footprint: the zip's folder holds tolvex-bds.exe, tolvex-jet-reader.exe and tolvex-bds\\")
        with open(os.path.join(args.data, "demo.mdb"), "rb") as f:
            sample = f.read()
        prefix = args.prefix or os.path.join(work, "wine-prefix")
        is_error = lambda title: title.startswith("Error No. ")  # noqa: E731
        check_dialog_font(prefix, work)
        run_case("sample catalogue", unpacked, prefix, sample, None, args.screenshot)
        run_case("odd folder name", unpacked, prefix, sample, None, folder_name=ODD_FOLDER_NAME)
        run_case("DLLs loaded", unpacked, prefix, sample, None, trace_dlls=True, decoys=True)
        run_case("no catalogue", unpacked, prefix, None, lambda title: title == "Cargando datos")
        run_case("cut in half", unpacked, prefix, sample[:len(sample) // 2], is_error)
        run_case("zero bytes", unpacked, prefix, b"", is_error)
        run_case("at 150 %", unpacked, prefix, sample, None, args.screenshot_150, dpi=144)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
