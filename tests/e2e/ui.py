"""Driving the launcher's windows from a test: tools/ui_driver.c finds a window in the same
Wine session, reports its texts and controls and presses its buttons; screenshots of a
window come from the session's X display.

A launcher that shows a dialog does not end by itself, so it runs in the background
(`Background`) while the test drives its windows.
"""

import os
import subprocess
import threading
from dataclasses import dataclass, field
from pathlib import Path

from harness import compile_tool

# Window classes of the launcher's dialogs.
PROGRESS_CLASS = "MyDialogClass"
DIALOG_CLASS = "#32770"  # question dialog, message boxes, file dialog

# Control ids of the dialogs.
PROGRESS_BAR = 1001
STATUS_LINE = 1002
MAIN_TEXT = 1003
DOWNLOAD_BUTTON = 1004
LOCATE_BUTTON = 1005
CANCEL_BUTTON = 2
OK_BUTTON = 1
MESSAGE_TEXT = 0xFFFF  # the text of a message box


class DriverError(AssertionError):
    pass


@dataclass
class Control:
    id: int
    cls: str
    visible: bool
    rect: tuple
    text: str
    position: int = None  # progress bars only
    range: tuple = None


@dataclass
class Window:
    handle: str
    pid: int
    cls: str
    rect: tuple
    iconic: bool
    title: str = ""
    controls: list = field(default_factory=list)

    def control(self, control_id):
        for control in self.controls:
            if control.id == control_id:
                return control
        raise KeyError("no control %d in %s" % (control_id, self))

    def text(self, control_id):
        return self.control(control_id).text

    @property
    def width(self):
        return self.rect[2] - self.rect[0]

    @property
    def height(self):
        return self.rect[3] - self.rect[1]


def _unescape(text):
    return text.replace("\\n", "\n")


def parse_window(output):
    """The driver's description of one window (see tools/ui_driver.c)."""
    window = None
    for line in output.splitlines():
        if line.startswith("window "):
            parts = line.split()
            window = Window(
                handle=parts[1],
                pid=int(parts[3]),
                cls=parts[5],
                rect=tuple(int(v) for v in parts[7:11]),
                iconic=parts[12] == "1",
            )
        elif line.startswith("title ") and window is not None:
            window.title = _unescape(line[len("title ") :])
        elif line.startswith("control ") and window is not None:
            head, _, text = line.partition(" text ")
            parts = head.split()
            control = Control(
                id=int(parts[1]),
                cls=parts[2],
                visible=parts[4] == "1",
                rect=tuple(int(v) for v in parts[6:10]),
                text=_unescape(text),
            )
            if len(parts) >= 15 and parts[10] == "position":
                control.position = int(parts[11])
                control.range = (int(parts[13]), int(parts[14]))
            window.controls.append(control)
    if window is None:
        raise DriverError("no window in driver output:\n" + output)
    return window


class UiDriver:
    """Runs tools/ui_driver.c in the Wine session."""

    def __init__(self, wine, exe):
        self.wine = wine
        self.exe = exe

    @staticmethod
    def _selector(title=None, cls=None, exe=None, pid=None, other_than=None, control=None):
        args = []
        for option, value in (
            ("--title", title),
            ("--class", cls),
            ("--exe", exe),
            ("--pid", pid),
            ("--other-than", other_than),
            ("--control", control),
        ):
            if value is not None:
                args += [option, str(value)]
        return args

    def _run(self, command, selector, extra=(), timeout=30):
        args = [command] + selector + ["--timeout", str(timeout)] + [str(a) for a in extra]
        return self.wine.run(self.exe, args, timeout=timeout + 30)

    def _window(self, command, selector, extra=(), timeout=30):
        result = self._run(command, selector, extra, timeout)
        if result.returncode == 2:
            raise DriverError(
                "no window %s within %d s; on screen:\n%s"
                % (" ".join(selector), timeout, self.wine.list_windows())
            )
        if result.returncode != 0:
            raise DriverError("ui_driver %s failed: %s%s" % (command, result.stdout, result.stderr))
        return parse_window(result.stdout)

    def find(self, timeout=30, **selector):
        """Waits for a visible window matching the selector and describes it."""
        return self._window("show", self._selector(**selector), timeout=timeout)

    def click(self, button, timeout=30, **selector):
        """Describes the window (as it was before), then presses button."""
        return self._window("click", self._selector(**selector), [button], timeout)

    def pick_file(self, path, timeout=30, **selector):
        """Types path into the file dialog's name field and presses OK."""
        return self._window("filename", self._selector(**selector), [path], timeout)

    def move(self, x, y, timeout=30, **selector):
        """Moves the window's top-left corner to x, y (screen coordinates)."""
        return self._window("move", self._selector(**selector), [x, y], timeout)

    def minimize(self, timeout=30, **selector):
        return self._window("minimize", self._selector(**selector), timeout=timeout)

    def gone(self, timeout=30, **selector):
        """True once no matching window is visible; False when one still is after timeout."""
        return self._run("gone", self._selector(**selector), timeout=timeout).returncode == 0

    def foreground(self):
        result = self._run("foreground", [], timeout=5)
        return parse_window(result.stdout) if result.returncode == 0 else None


def make_driver(wine, out_dir):
    exe = compile_tool("ui_driver", ["-luser32", "-lshell32"], out_dir)
    return None if exe is None else UiDriver(wine, exe)


def screenshot(wine, window, path):
    """Saves the screen area of window (a Window) as a PNG; returns the path."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    left, top, right, bottom = window.rect
    geometry = "%dx%d+%d+%d" % (right - left, bottom - top, left, top)
    env = dict(os.environ, DISPLAY=wine.env["DISPLAY"])
    subprocess.run(
        ["import", "-window", "root", "-crop", geometry, "+repage", str(path)],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        env=env,
        check=True,
        timeout=60,
    )
    return path


class Background:
    """A Wine program running while the test drives its windows."""

    def __init__(self, wine, exe, args=(), env=None, timeout=120):
        self._outcome = {}

        def run():
            try:
                self._outcome["result"] = wine.run(exe, list(args), env=env, timeout=timeout)
            except Exception as error:  # reported by result()
                self._outcome["error"] = error

        self._thread = threading.Thread(target=run, daemon=True)
        self._thread.start()

    def result(self, timeout=150):
        """The RunResult once the program has ended (its own time-out raises here)."""
        self._thread.join(timeout)
        if self._thread.is_alive():
            raise AssertionError("background run still going after %d s" % timeout)
        if "error" in self._outcome:
            raise self._outcome["error"]
        return self._outcome["result"]

    def running(self):
        return self._thread.is_alive()
