"""Drives the built program as a user would, on a private X display.

A Desktop starts Xvfb (on a display it picks itself), a private D-Bus session
bus and the accessibility bus launcher; a Program starts tolvex-bds in a
temporary folder of its own, beside the catalogue the case needs, with Qt's
accessibility bridge switched on. The window is read through AT-SPI
(pyatspi) and driven with real pointer and key input (xdotool) at the
positions that accessibility reports.

Every process started here, and every process those started (they carry the
desktop's tag in their environment), is stopped by its PID when the desktop
closes, also when a check failed.

Needs Debian's /usr/bin/python3 with python3-pyatspi, and the packages
xvfb, dbus-daemon, at-spi2-core, xdotool and xclip (reads the clipboard).
"""

import ctypes
import importlib.util
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import warnings
import zlib

# pyatspi's own use of deprecated libatspi calls, not ours.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
warnings.filterwarnings("ignore", category=ImportWarning)

PROGRAM_NAME = "tolvex-bds"
# Programs the viewer runs from its own folder; copied along when present.
COMPANION_PROGRAMS = ("tolvex-jet-reader",)
CATALOGUE_NAME = "DBTAB.MDB"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
TAG_VARIABLE = "TOLVEX_E2E_TAG"

# Waits, seconds. The whole start-up on the sample takes well under one.
START_TIMEOUT = 20.0
STEP_TIMEOUT = 10.0
POLL = 0.05
DOUBLE_CLICK_GAP = 0.6  # longer than Qt's double-click interval (400 ms)


class E2EError(AssertionError):
    """A wait ran out or the window did not show what a step needs."""


def missing_prerequisites():
    """Names of what this harness needs and does not find, for a skip."""
    missing = []
    for tool in ("Xvfb", "dbus-daemon", "xdotool", "xclip"):
        if shutil.which(tool) is None:
            missing.append(tool)
    if not os.access(BUS_LAUNCHER, os.X_OK):
        missing.append(BUS_LAUNCHER + " (at-spi2-core)")
    # Only looked up here: pyatspi is imported once the private bus is up.
    try:
        import gi

        gi.require_version("Atspi", "2.0")
        if importlib.util.find_spec("pyatspi") is None:
            raise ImportError("No module named 'pyatspi'")
    except (ImportError, ValueError) as error:
        missing.append("pyatspi for %s (python3-pyatspi): %s" % (sys.executable, error))
    return missing


def wait_for(condition, timeout, what, interval=POLL, pump=None):
    """Polls `condition` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        if pump is not None:
            pump()
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # an accessible that went away meanwhile
            last_error = error
        if time.monotonic() >= deadline:
            detail = " (last error: %r)" % (last_error,) if last_error else ""
            raise E2EError("timed out after %.1f s waiting for %s%s" % (timeout, what, detail))
        time.sleep(interval)


def _read_line(fd, timeout, what):
    """Reads one line that a starting process writes to the pipe `fd`."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise E2EError("timed out waiting for %s" % what)
        chunk = os.read(fd, 256)
        if not chunk:
            raise E2EError("%s: the process ended before answering" % what)
        data += chunk
    return data.decode().strip()


def stop_on_sigterm():
    """Turns SIGTERM (a runner's time-out) into KeyboardInterrupt, so that
    the desktop's clean-up runs."""

    def interrupt(signum, frame):
        raise KeyboardInterrupt("terminated")

    signal.signal(signal.SIGTERM, interrupt)


def _become_subreaper():
    """Adopts the orphans of our processes (daemons that double-fork), so
    that they can be waited for and leave no zombies behind."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
    except OSError:
        pass


def _tagged_pids(tag):
    """PIDs of the processes whose environment carries `tag`."""
    needle = ("%s=%s" % (TAG_VARIABLE, tag)).encode() + b"\0"
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if needle in f.read() + b"\0":
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


def _pid_alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        return state != "Z"
    except OSError:
        return False


def _stop_pid(pid, grace=2.0):
    """SIGTERM, then SIGKILL after `grace` seconds."""
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + grace
    while _pid_alive(pid) and time.monotonic() < deadline:
        time.sleep(0.02)
    if _pid_alive(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def _reap_orphans():
    """Waits for the adopted orphans that have ended."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


class Desktop:
    """Xvfb, a private session bus and the accessibility bus, for one run."""

    def __init__(self, width=1280, height=800):
        self.width = width
        self.height = height
        self.tmp = None
        self.env = None
        self._processes = []  # (what, Popen), in start order
        self._showing = []  # accessibles that became showing, from events
        self._last_click = None
        self._cleanups = []  # undone on close, newest first
        self.pyatspi = None
        # Screen pixels per pixel of the program: Qt's accessibility bridge
        # gives positions in the program's own pixels, which a scale factor
        # (QT_SCALE_FACTOR) makes larger than the screen's.
        self.scale = 1.0

    # -- start and stop --------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _spawn(self, what, args, **kwargs):
        kwargs.setdefault("env", self.env)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(args, **kwargs)
        self._processes.append((what, process))
        return process

    def _start(self):
        _become_subreaper()
        self.tmp = tempfile.mkdtemp(prefix="tolvex-e2e-")
        runtime = os.path.join(self.tmp, "run")
        os.mkdir(runtime, 0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.tmp,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_CACHE_HOME": os.path.join(self.tmp, "cache"),
            "LANG": "C.UTF-8",
            "GSETTINGS_BACKEND": "memory",
            TAG_VARIABLE: self.tmp,
        }

        # Xvfb writes the number of the display it picked to the pipe, and
        # keeps its screen in a file (XWD) under -fbdir for screenshots.
        read_end, write_end = os.pipe()
        try:
            self._spawn("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp",
                                 "-fbdir", self.tmp],
                        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            display = _read_line(read_end, START_TIMEOUT, "Xvfb to pick a display")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.env["DISPLAY"] = ":" + display

        # A private session bus: its own configuration, nothing activated
        # from the system's service folders.
        config = os.path.join(self.tmp, "session-bus.conf")
        with open(config, "w") as f:
            f.write(
                '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
                ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                "<busconfig>\n"
                "  <type>session</type>\n"
                "  <listen>unix:path=%s</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                '  <policy context="default">\n'
                '    <allow send_destination="*" eavesdrop="true"/>\n'
                '    <allow eavesdrop="true"/>\n'
                '    <allow own="*"/>\n'
                "  </policy>\n"
                "</busconfig>\n" % os.path.join(runtime, "bus"))
        read_end, write_end = os.pipe()
        try:
            self._spawn("dbus-daemon", ["dbus-daemon", "--config-file=" + config, "--nofork",
                                        "--print-address=%d" % write_end],
                        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            address = _read_line(read_end, START_TIMEOUT, "the session bus to start")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

        self._spawn("at-spi-bus-launcher", [BUS_LAUNCHER, "--launch-immediately", "--a11y=1"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._wait_for_accessibility_bus(address)

        # libatspi reads these when it first connects.
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "GSETTINGS_BACKEND"):
            os.environ[name] = self.env[name]
        import pyatspi

        self.pyatspi = pyatspi
        pyatspi.Registry.registerEventListener(self._on_showing, "object:state-changed:showing")

    def _wait_for_accessibility_bus(self, address):
        from gi.repository import Gio

        bus = Gio.DBusConnection.new_for_address_sync(
            address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

        def launched():
            reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", _gvariant("(s)", ("org.a11y.Bus",)), None,
                                  Gio.DBusCallFlags.NONE, 1000, None)
            return reply.unpack()[0]

        try:
            wait_for(launched, START_TIMEOUT, "the accessibility bus launcher")
        finally:
            bus.close_sync(None)

    def on_close(self, cleanup):
        """Runs `cleanup` when the desktop closes, unless it was withdrawn."""
        self._cleanups.append(cleanup)

    def withdraw(self, cleanup):
        if cleanup in self._cleanups:
            self._cleanups.remove(cleanup)

    def close(self):
        """Stops what this desktop started, newest first, each by its PID."""
        if self.pyatspi is not None:
            try:
                self.pyatspi.Registry.deregisterEventListener(self._on_showing, "object:state-changed:showing")
            except Exception:
                pass
        for what, process in reversed(self._processes):
            if what == "Xvfb" or what == "dbus-daemon":
                continue
            _stop_pid(process.pid)
        if self.tmp is not None:
            # The accessibility bus and its registry daemon, started by the
            # launcher, and anything else that inherited the tag.
            for pid in _tagged_pids(self.tmp):
                _stop_pid(pid)
        for what, process in reversed(self._processes):
            _stop_pid(process.pid)
        for what, process in self._processes:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        self._processes = []
        _reap_orphans()
        while self._cleanups:
            try:
                self._cleanups.pop()()
            except OSError:
                pass
        if self.tmp is not None:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    def stop_process(self, process):
        _stop_pid(process.pid)
        process.wait(timeout=5)
        self._processes = [(w, p) for (w, p) in self._processes if p is not process]

    # -- events ----------------------------------------------------------

    def _on_showing(self, event):
        if event.detail1:
            self._showing.append(event.source)

    def pump(self):
        """Delivers pending accessibility events."""
        from gi.repository import GLib

        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def clear_events(self):
        self.pump()
        self._showing.clear()

    def shown(self, role, name=None, name_prefix=None):
        """The accessibles of `role` (and name, or start of name) that became
        showing since the last clear_events(), oldest first; popup menus are
        only found this way."""
        self.pump()
        found = []
        for accessible in self._showing:
            try:
                if accessible.getRoleName() != role:
                    continue
                if name is not None and accessible.name != name:
                    continue
                if name_prefix is not None and not accessible.name.startswith(name_prefix):
                    continue
            except Exception:  # gone meanwhile
                continue
            found.append(accessible)
        return found

    def wait_for_showing(self, role, name=None, name_prefix=None, timeout=STEP_TIMEOUT):
        """The first accessible that shown() finds, once there is one."""
        found = wait_for(lambda: self.shown(role, name, name_prefix), timeout,
                         "a %s %r to show" % (role, name if name is not None else (name_prefix or "") + "…"))
        return found[0]

    # -- input -----------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=STEP_TIMEOUT)

    def click(self, accessible, button=1, repeat=1):
        """Clicks the middle of `accessible` where accessibility says it is."""
        x, y, w, h = self.on_screen(accessible)
        if w <= 0 or h <= 0:
            raise E2EError("%s has no area to click" % describe(accessible))
        self.click_at(x + w // 2, y + h // 2, button, repeat)

    def on_screen(self, accessible):
        """(x, y, width, height) of `accessible` in the screen's pixels."""
        return tuple(int(round(v * self.scale)) for v in extents(accessible))

    def click_at(self, x, y, button=1, repeat=1):
        # Two single clicks on one spot in quick succession would make a
        # double click (which expands or collapses a tree node).
        if self._last_click is not None:
            (lx, ly, when) = self._last_click
            wait = DOUBLE_CLICK_GAP - (time.monotonic() - when)
            if abs(lx - x) < 8 and abs(ly - y) < 8 and wait > 0:
                time.sleep(wait)
        # One connection: the server takes the move before the click. (No
        # --sync: it waits forever when the pointer is already there.)
        self.xdotool("mousemove", x, y, "click", "--repeat", repeat, "--delay", 60, button)
        self._last_click = (x, y, time.monotonic())

    def key(self, *keys):
        self.xdotool("key", "--delay", 30, *keys)

    def window_size(self, title):
        """(width, height) in screen pixels of the X window titled `title`."""
        result = subprocess.run(["xdotool", "search", "--name", "^%s$" % title, "getwindowgeometry", "--shell"],
                                env=self.env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=STEP_TIMEOUT, check=True)
        values = dict(line.split("=", 1) for line in result.stdout.split() if "=" in line)
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def clipboard(self, target="UTF8_STRING"):
        """What the clipboard holds as `target` (a type such as text/html),
        as text; None when its owner does not offer that type."""
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=STEP_TIMEOUT)
        return result.stdout.decode() if result.returncode == 0 else None

    # -- screen ----------------------------------------------------------

    def screenshot(self, path, box=None):
        """Writes the screen, or the (x, y, width, height) box of it, as PNG."""
        pixels, width, height = _read_xwd(os.path.join(self.tmp, "Xvfb_screen0"))
        x, y, w, h = box if box is not None else (0, 0, width, height)
        x, y = max(0, x), max(0, y)
        w, h = min(w, width - x), min(h, height - y)
        rows = [pixels[(y + r) * width * 3 + x * 3:(y + r) * width * 3 + (x + w) * 3] for r in range(h)]
        _write_png(path, w, h, rows)


def _gvariant(signature, value):
    from gi.repository import GLib

    return GLib.Variant(signature, value)


def _read_xwd(path):
    """The RGB pixels of Xvfb's screen file (XWD, ZPixmap, 32 bits a pixel)."""
    with open(path, "rb") as f:
        data = f.read()
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = header[7], header[11], header[12], header[19]
    red_mask, green_mask, blue_mask = header[14], header[15], header[16]
    if bits_per_pixel != 32:
        raise E2EError("unexpected screen file: %d bits a pixel" % bits_per_pixel)
    start = header_size + ncolors * 12
    fmt = "<" if byte_order == 0 else ">"
    shifts = [(mask & -mask).bit_length() - 1 for mask in (red_mask, green_mask, blue_mask)]
    out = bytearray(width * height * 3)
    for row in range(height):
        line = data[start + row * bytes_per_line:start + row * bytes_per_line + width * 4]
        values = struct.unpack(fmt + "%dI" % width, line)
        o = row * width * 3
        for v in values:
            out[o] = (v >> shifts[0]) & 0xFF
            out[o + 1] = (v >> shifts[1]) & 0xFF
            out[o + 2] = (v >> shifts[2]) & 0xFF
            o += 3
    return bytes(out), width, height


def _write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


# -- reading accessibles ----------------------------------------------------

def extents(accessible):
    """(x, y, width, height) of `accessible` on the screen."""
    import pyatspi

    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def describe(accessible):
    try:
        return "%s %r" % (accessible.getRoleName(), accessible.name)
    except Exception:
        return "<gone>"


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def states(accessible):
    import pyatspi

    state_set = accessible.getState()
    return {name for name, state in (("showing", pyatspi.STATE_SHOWING), ("visible", pyatspi.STATE_VISIBLE),
                                     ("checked", pyatspi.STATE_CHECKED), ("selected", pyatspi.STATE_SELECTED),
                                     ("focused", pyatspi.STATE_FOCUSED), ("expanded", pyatspi.STATE_EXPANDED),
                                     ("active", pyatspi.STATE_ACTIVE))
            if state_set.contains(state)}


def find(root, role=None, name=None, depth=12):
    """The first accessible under `root` (itself included), breadth first,
    with the given role name and name."""
    level = [root]
    for _ in range(depth + 1):
        following = []
        for accessible in level:
            try:
                if (role is None or accessible.getRoleName() == role) and (name is None or accessible.name == name):
                    return accessible
                following.extend(children(accessible))
            except Exception:
                continue
        level = following
    return None


def descendants(root, role, depth=12):
    """Every accessible of `role` under `root`, breadth first."""
    found, level = [], [root]
    for _ in range(depth + 1):
        following = []
        for accessible in level:
            try:
                if accessible.getRoleName() == role:
                    found.append(accessible)
                following.extend(children(accessible))
            except Exception:
                continue
        level = following
    return found


def table_rows(table):
    """The cells of a table-like view (Qt's list and tree views) as rows of
    texts, and the column headers: ([[text, ...], ...], [header, ...])."""
    t = table.queryTable()
    headers = []
    for c in range(t.nColumns):
        header = t.getColumnHeader(c)
        headers.append(header.name if header is not None else "")
    rows = []
    for r in range(t.nRows):
        rows.append([t.getAccessibleAt(r, c).name for c in range(t.nColumns)])
    return rows, headers


class Program:
    """tolvex-bds started on a desktop, from a temporary folder of its own.

    `catalogue` is a path to copy as DBTAB.MDB, bytes to write as it, or
    None for no catalogue; `env` adds to the program's environment (e.g.
    QT_SCALE_FACTOR). With in_place, the program is started where it
    lies (e.g. the installed link) and the catalogue is put beside the
    program's real file for the run; it refuses to replace a catalogue that
    is already there.
    """

    def __init__(self, desktop, program, catalogue, in_place=False, env=None):
        self.desktop = desktop
        self.extra_env = dict(env or {})
        self.program = program
        self.catalogue = catalogue
        self.in_place = in_place
        self.process = None
        self.folder = None
        self._placed = None
        self.app = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _place_catalogue(self, folder):
        target = os.path.join(folder, CATALOGUE_NAME)
        if isinstance(self.catalogue, bytes):
            with open(target, "wb") as f:
                f.write(self.catalogue)
        elif self.catalogue is not None:
            shutil.copyfile(self.catalogue, target)
        else:
            return None
        return target

    def start(self):
        real = os.path.realpath(self.program)
        if self.in_place:
            self.folder = os.path.dirname(real)
            if os.path.lexists(os.path.join(self.folder, CATALOGUE_NAME)):
                raise E2EError("%s already holds a %s; not replacing it" % (self.folder, CATALOGUE_NAME))
            self._placed = self._place_catalogue(self.folder)
            if self._placed is not None:
                self.desktop.on_close(self._remove_placed)
            executable = self.program
        else:
            # A copy of the program's file: the program reads the catalogue
            # from the folder of its own file, which a link would not move.
            self.folder = tempfile.mkdtemp(prefix="app-", dir=self.desktop.tmp)
            executable = os.path.join(self.folder, PROGRAM_NAME)
            shutil.copy2(real, executable)
            for companion in COMPANION_PROGRAMS:
                source = os.path.join(os.path.dirname(real), companion)
                if os.path.exists(source):
                    shutil.copy2(os.path.realpath(source), os.path.join(self.folder, companion))
            self._place_catalogue(self.folder)
        env = dict(self.desktop.env)
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                    "QT_ACCESSIBILITY": "1"})
        env.update(self.extra_env)
        self.desktop.scale = float(self.extra_env.get("QT_SCALE_FACTOR", 1))
        self.desktop.clear_events()
        # Started from another folder, so a catalogue found proves that the
        # program looks in its own folder, not in the working one.
        self.process = self.desktop._spawn(PROGRAM_NAME, [executable], cwd=self.desktop.tmp, env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.app = wait_for(self._find_app, START_TIMEOUT, "the program on the accessibility bus")

    def _find_app(self):
        if self.process.poll() is not None:
            raise E2EError("the program ended with status %s: %s"
                           % (self.process.returncode, self.process.stderr.read().decode(errors="replace")))
        desktop = self.desktop.pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def executable_folder(self):
        """The folder of the file the running process was started from."""
        return os.path.dirname(os.readlink("/proc/%d/exe" % self.process.pid))

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        self.desktop.scale = 1.0
        if self.process is not None:
            self.desktop.stop_process(self.process)
            if self.process.stderr is not None:
                self.process.stderr.close()
            self.process = None
        self._remove_placed()

    def _remove_placed(self):
        if self._placed is not None:
            self.desktop.withdraw(self._remove_placed)
            placed, self._placed = self._placed, None
            os.unlink(placed)

    # -- the window ------------------------------------------------------

    def windows(self):
        """The program's top-level windows (its form and its dialogs)."""
        self.desktop.pump()
        return [w for w in children(self.app) if w is not None]

    def form(self):
        """The main window: the top-level window holding the tree."""
        for window in self.windows():
            if find(window, "tree", "Bases de Datos", depth=2) is not None:
                return window
        return None

    def caption(self):
        form = self.form()
        return form.name if form is not None else None

    def wait_for_caption(self, caption, timeout=START_TIMEOUT):
        seen = []

        def shows():
            seen.append(self.caption())
            return seen[-1] == caption

        try:
            wait_for(shows, timeout, "the caption %r" % caption)
        except E2EError as error:
            raise E2EError("%s; it is %r" % (error, seen[-1] if seen else None)) from None

    def dialog(self, title=None, title_prefix=None):
        """A message box of the program, by its title or its title's start."""
        for window in self.windows():
            try:
                if window.getRoleName() not in ("dialog", "alert"):
                    continue
                if (title is not None and window.name == title) or (
                        title_prefix is not None and window.name.startswith(title_prefix)):
                    return window
            except Exception:
                continue
        return None

    def wait_for_dialog(self, title=None, title_prefix=None, timeout=STEP_TIMEOUT):
        return wait_for(lambda: self.dialog(title, title_prefix), timeout,
                        "a dialog titled %r" % (title if title is not None else title_prefix + "…"))


def dialog_text(dialog):
    """The message of a message box: its labels' texts, joined by new lines."""
    texts = []
    level = [dialog]
    while level:
        following = []
        for accessible in level:
            if accessible.getRoleName() == "label" and accessible.name:
                texts.append(accessible.name)
            following.extend(children(accessible))
        level = following
    return "\n".join(texts)


def dialog_buttons(dialog):
    """The push buttons of a dialog by name (their order on the bus is not
    the order on the screen)."""
    buttons = {}
    level = [dialog]
    while level:
        following = []
        for accessible in level:
            if accessible.getRoleName() == "push button":
                buttons[accessible.name] = accessible
            following.extend(children(accessible))
        level = following
    return buttons
