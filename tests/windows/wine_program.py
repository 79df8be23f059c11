"""The Windows program from its zip, under Wine on a private X display.

Unpacks the zip into a temporary folder, puts a catalogue beside
tolvex-bds.exe and starts it with Wine (a private prefix) on Xvfb. Wine shows
each top-level window as an X11 window named by its title, so the checks read
titles and sizes with xdotool and answer message boxes with keys (there is no
window manager: a window gets the keyboard with `windowfocus`).

Cases: the sample catalogue reaches the working caption at the working size;
without a catalogue the warning "Cargando datos" comes first; a catalogue cut
in half and one of zero bytes show the step error dialog ("Error No. ...")
and the program survives to its caption. A screenshot of the first case is
written when --screenshot is given.

Usage: wine_program.py --zip build-win/tolvex-bds-1.0.0-win64.zip
                       --data tests/data [--screenshot docs/screenshot-wine.png]
Exit code 77 (a skip) when Xvfb, xdotool or Wine are missing.
"""

import argparse
import os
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


class WineDesktop:
    """Xvfb alone (no window manager, no accessibility bus)."""

    def __init__(self, prefix):
        self.tmp = tempfile.mkdtemp(prefix="tolvex-wine-")
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LANG="es_ES.UTF-8")
        self.env.pop("QT_QPA_PLATFORM", None)
        self.processes = []

    def __enter__(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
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

    def screenshot(self, path):
        pixels, width, height = e2e._read_xwd(os.path.join(self.tmp, "Xvfb_screen0"))
        rows = [pixels[r * width * 3:(r + 1) * width * 3] for r in range(height)]
        e2e._write_png(path, width, height, rows)


def start(desktop, folder):
    program = subprocess.Popen([shutil.which("wine64") or "/usr/lib/wine/wine64",
                                os.path.join(folder, "tolvex-bds.exe")],
                               cwd=folder, env=desktop.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desktop.processes.append(program)
    return program


def reach_caption(desktop, program, dialogs):
    """Answers the dialogs whose titles `dialogs` accepts (with Escape: Anular
    for the step error dialog, Aceptar for a warning) until the window shows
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
                desktop.answer(window, "Escape")
                time.sleep(0.5)
        time.sleep(0.2)
    raise AssertionError("no caption %r; shown: %s" % (CAPTION, desktop.windows()))


def check_size(desktop, window):
    width, height = desktop.size(window)
    if abs(width - WORKING_SIZE[0]) > SIZE_SLACK or abs(height - WORKING_SIZE[1]) > SIZE_SLACK:
        raise AssertionError("window is %dx%d, not about %dx%d" % (width, height, *WORKING_SIZE))
    return width, height


def run_case(name, unpacked, prefix, catalogue_bytes, expect_dialog, screenshot=None):
    folder = tempfile.mkdtemp(prefix="tolvex-case-")
    try:
        shutil.copytree(unpacked, folder, dirs_exist_ok=True)
        if catalogue_bytes is not None:
            with open(os.path.join(folder, "DBTAB.MDB"), "wb") as f:
                f.write(catalogue_bytes)
        with WineDesktop(prefix) as desktop:
            program = start(desktop, folder)
            window, answered = reach_caption(desktop, program, expect_dialog or (lambda title: False))
            size = check_size(desktop, window)
            if expect_dialog and not answered:
                raise AssertionError("the expected dialog did not appear")
            time.sleep(1.0)
            if program.poll() is not None:
                raise AssertionError("the program ended after reaching its caption")
            if screenshot:
                desktop.screenshot(screenshot)
            print("ok   %-22s caption %r at %dx%d; dialogs answered: %s" % (name, CAPTION, *size, answered))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--prefix", help="the Wine prefix (made when missing)")
    parser.add_argument("--screenshot")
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
        with open(os.path.join(args.data, "demo.mdb"), "rb") as f:
            sample = f.read()
        prefix = args.prefix or os.path.join(work, "wine-prefix")
        is_error = lambda title: title.startswith("Error No. ")  # noqa: E731
        run_case("sample catalogue", unpacked, prefix, sample, None, args.screenshot)
        run_case("no catalogue", unpacked, prefix, None, lambda title: title == "Cargando datos")
        run_case("cut in half", unpacked, prefix, sample[:len(sample) // 2], is_error)
        run_case("zero bytes", unpacked, prefix, b"", is_error)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
