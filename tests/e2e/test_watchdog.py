"""The start-up markers across runs and the watcher of an interactive run, with the
stand-in runtime and the dialogs driven through tools/ui_driver.c."""

import time

import pytest

from harness import winpath
from standin import make_java_home, read_record, record_env
from ui import (
    CANCEL_BUTTON,
    DIALOG_CLASS,
    LOCATE_BUTTON,
    MESSAGE_TEXT,
    PROGRESS_CLASS,
    Background,
)

KEEP_LOG = {"QUILLON_LOG": "yes", "TARROW_LOG": None}
MARKER_KEY = r"HKCU\SOFTWARE\fernhollow\tarrow"
YES_BUTTON = 6
PREVIOUS_RUN_FAILED = (
    "The installer did not start up correctly on the last run.\nThis is probably caused by "
    "a corrupted Java VM.\nDo you want to download or manually select the JVM?"
)

# An interactive installer (107 = 1: errors in message boxes).
INSTALLER_TOML = """
[entries]
101 = "Demo App"
2001 = "i"
107 = "1"
150 = "http://127.0.0.1:9/jre.tar.gz"
[[files]]
name = "app.jar"
content = "jar"
"""


def marker(wine, name="InstallStarted"):
    """The DWORD value of a start-up marker, or None when it is absent."""
    found = wine.reg_query_typed(MARKER_KEY, name)
    return None if found is None else int(found[1], 16)


@pytest.fixture
def markers(wine):
    """Removes every start-up marker the test leaves (also those of killed processes)."""
    names = []
    yield names
    for name in ["InstallStarted"] + names:
        wine.reg_delete(MARKER_KEY, name)


def read_log_lines(path):
    return path.read_text(encoding="latin-1").splitlines()


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def test_killed_start_makes_the_next_start_ask_20015(
    wine, win_temp, tmp_path, make_installer, ui, markers
):
    home = make_java_home(tmp_path / "runtime", "1.8.0_40")
    exe = make_installer(tmp_path / "installer", INSTALLER_TOML)
    env = dict(KEEP_LOG, QUILLON_JAVA_HOME=winpath(home))

    # The first run gets as far as the JVM start and is killed while it waits for the
    # Java window.
    first = Background(wine, exe, [], env=env, timeout=90)
    progress = ui.find(cls=PROGRESS_CLASS, exe="setup.exe", timeout=40)
    markers.append("InstallStarted_%d" % progress.pid)
    wait_for(lambda: marker(wine, "InstallStarted_%d" % progress.pid) == 1, 30, "the markers")
    assert marker(wine) == 1
    wine.run("taskkill", ["/f", "/pid", str(progress.pid)], timeout=30)
    first.result()
    assert marker(wine) == 1  # nobody removed it

    # The next start asks; Yes makes it a manual choice, so the runtime that would be found
    # is not searched and the question dialog follows.
    second = Background(wine, exe, [], env=env, timeout=90)
    box = ui.click(YES_BUTTON, cls=DIALOG_CLASS, exe="setup.exe", control=MESSAGE_TEXT)
    question = ui.find(cls=DIALOG_CLASS, exe="setup.exe", control=LOCATE_BUTTON, timeout=40)
    ui.click(CANCEL_BUTTON, cls=DIALOG_CLASS, exe="setup.exe", control=LOCATE_BUTTON)
    result = second.result()

    assert box.title == "quillon Wizard"
    assert box.text(MESSAGE_TEXT) == PREVIOUS_RUN_FAILED
    assert question.pid == box.pid
    assert result.returncode == 1
    assert marker(wine) is None  # Cancel clears the markers
    assert marker(wine, "InstallStarted_%d" % box.pid) is None
    logs = sorted(win_temp.glob("qln_nlog_*"), key=lambda p: p.stat().st_mtime)
    lines = read_log_lines(logs[-1])
    assert "Canceled installer" in lines or any("Cancel" in line for line in lines)
    assert not any(line.startswith("LoadDLL") for line in lines)


def test_quiet_start_does_not_ask_about_the_previous_run(
    wine, win_temp, tmp_path, make_installer, markers
):
    exe = make_installer(tmp_path / "installer", INSTALLER_TOML)
    wine.reg_add(MARKER_KEY, "InstallStarted", "REG_DWORD", "1")

    result = wine.run(exe, ["-q"], env=KEEP_LOG, timeout=60)

    # No question; the quiet abort without a runtime clears the marker again.
    assert result.returncode == 83, result.stdout + result.stderr
    assert marker(wine) is None


JAVA_WINDOW_CLASS = "QlnStandinJavaWindow"


def run_with_java_side(wine, win_temp, ui, tmp_path, make_installer, script):
    """An interactive run whose stand-in Java side follows script; returns (pid, run)."""
    home = make_java_home(tmp_path / "runtime", "1.8.0_40", jvm_script=script)
    exe = make_installer(tmp_path / "installer", INSTALLER_TOML)
    record = tmp_path / "record.log"
    env = dict(KEEP_LOG, QUILLON_JAVA_HOME=winpath(home), **record_env(record))
    run = Background(wine, exe, [], env=env)
    progress = ui.find(cls=PROGRESS_CLASS, exe="setup.exe", timeout=40)
    wait_for(lambda: read_record(record).created, 30, "the JVM start")
    return progress.pid, run


def test_java_window_hides_the_progress_dialog(wine, win_temp, tmp_path, make_installer, ui,
                                               markers):
    script = "main sleep 1000\nmain window 4000\nmain exit 0\n"
    pid, run = run_with_java_side(wine, win_temp, ui, tmp_path, make_installer, script)
    markers.append("InstallStarted_%d" % pid)

    java = ui.find(cls=JAVA_WINDOW_CLASS, pid=pid, timeout=30)
    hidden = ui.gone(cls=PROGRESS_CLASS, pid=pid, timeout=5)
    result = run.result()

    assert java.pid == pid
    assert hidden, "the progress dialog stayed visible beside the Java window"
    assert result.returncode == 0, result.stdout + result.stderr
    lines = read_log_lines(sorted(win_temp.glob("qln_nlog_*"))[-1])
    assert "Java window visible" in lines
    assert marker(wine, "InstallStarted_%d" % pid) is None
    assert marker(wine) == 1  # removing it is the Java side's part


def test_marker_two_from_the_java_side_ends_the_wait(
    wine, win_temp, tmp_path, make_installer, ui, markers
):
    script = (
        "main marker SOFTWARE\\fernhollow\\tarrow InstallStarted_{pid} 2\n"
        "main sleep 1500\n"
        "main exit 0\n"
    )
    pid, run = run_with_java_side(wine, win_temp, ui, tmp_path, make_installer, script)
    markers.append("InstallStarted_%d" % pid)

    hidden = ui.gone(cls=PROGRESS_CLASS, pid=pid, timeout=10)
    result = run.result()

    assert hidden, "the progress dialog stayed visible"
    assert result.returncode == 0, result.stdout + result.stderr
    lines = read_log_lines(sorted(win_temp.glob("qln_nlog_*"))[-1])
    assert "Java window visible" in lines
    assert marker(wine, "InstallStarted_%d" % pid) is None
