"""One running instance per executable path: a second start of the same installer brings the
first one forward and exits with 0; other paths run side by side. The first instance is an
interactive run without a runtime, so it waits in its dialogs until the test cancels it."""

import shutil

import pytest

from harness import winpath
from ui import (
    CANCEL_BUTTON,
    DIALOG_CLASS,
    LOCATE_BUTTON,
    MESSAGE_TEXT,
    PROGRESS_CLASS,
    Background,
)

KEEP_LOG = {"QUILLON_LOG": "yes", "TARROW_LOG": None}
PIDS_KEY = r"HKCU\SOFTWARE\fernhollow\tarrow\pids"
MARKER_KEY = r"HKCU\SOFTWARE\fernhollow\tarrow"
NO_BUTTON = 7

TOML = """
[entries]
101 = "Demo App"
2001 = "i"
107 = "1"
158 = "%s"
[[files]]
name = "app.jar"
content = "jar"
"""


@pytest.fixture
def clean_markers(wine):
    yield
    wine.reg_delete(MARKER_KEY, "InstallStarted")


def logs_with(win_temp, line):
    """The log files of the runs so far that contain line."""
    found = []
    for path in sorted(win_temp.glob("qln_nlog_*")):
        lines = path.read_text(encoding="latin-1").splitlines()
        if line in lines:
            found.append(lines)
    return found


def wait_for_first(ui, exe_name="setup.exe", other_than=None):
    """The first instance's question dialog (it is then past its single-instance check)."""
    return ui.find(
        cls=DIALOG_CLASS, exe=exe_name, control=LOCATE_BUTTON, other_than=other_than, timeout=40
    )


def cancel(ui, run, pid):
    ui.click(CANCEL_BUTTON, cls=DIALOG_CLASS, pid=pid, control=LOCATE_BUTTON)
    assert run.result().returncode == 1


@pytest.mark.parametrize("global_name, prefix", [("0", "Local\\"), ("1", "Global\\")])
def test_second_start_activates_first_and_exits_0(
    wine, win_temp, tmp_path, make_installer, ui, clean_markers, global_name, prefix
):
    directory = tmp_path / "an installer"  # a blank in the path
    exe = make_installer(directory, TOML % global_name)
    first = Background(wine, exe, [], env=KEEP_LOG)
    question = wait_for_first(ui)
    pid = question.pid
    ui.minimize(cls=PROGRESS_CLASS, pid=pid)
    assert ui.find(cls=PROGRESS_CLASS, pid=pid).iconic

    second = wine.run(exe, [], env=KEEP_LOG, timeout=60)

    restored = ui.find(cls=PROGRESS_CLASS, pid=pid)
    foreground = ui.foreground()
    cancel(ui, first, pid)
    assert second.returncode == 0, second.stdout + second.stderr
    assert not restored.iconic
    assert foreground is not None and foreground.pid == pid

    normalised = winpath(exe).lower()
    name = prefix + normalised.replace("\\", "_").replace(" ", "_")
    (second_log,) = logs_with(win_temp, "exiting")
    assert any(line.startswith("semaphore name %s, code 183," % name) for line in second_log), (
        second_log
    )
    assert "other pid %d" % pid in second_log
    assert "restore" in second_log and "foreground" in second_log
    assert "Init done" not in second_log
    # The record keeps the path's blanks and backslashes.
    assert wine.reg_query(PIDS_KEY, normalised) == "0x%x" % pid
    (first_log,) = logs_with(win_temp, "Init done")
    assert any(line.startswith("semaphore name %s, code 0," % name) for line in first_log)


def test_same_path_in_other_spellings_is_the_same_instance(
    wine, win_temp, tmp_path, make_installer, ui, clean_markers
):
    exe = make_installer(tmp_path / "installer", TOML % "0")
    first = Background(wine, exe, [], env=KEEP_LOG)
    pid = wait_for_first(ui).pid

    spelled = winpath(exe)
    upper = spelled.upper()
    doubled = spelled.replace("\\", "\\\\")
    results = [wine.run(path, [], env=KEEP_LOG, timeout=60) for path in (upper, doubled)]

    cancel(ui, first, pid)
    assert [r.returncode for r in results] == [0, 0]
    assert len(logs_with(win_temp, "other pid %d" % pid)) == 2


def test_different_paths_run_side_by_side(
    wine, win_temp, tmp_path, make_installer, ui, clean_markers
):
    exe = make_installer(tmp_path / "a", TOML % "0")
    copy = tmp_path / "b" / "setup.exe"
    copy.parent.mkdir()
    shutil.copy(exe, copy)
    first = Background(wine, exe, [], env=KEEP_LOG)
    first_pid = wait_for_first(ui).pid
    second = Background(wine, copy, [], env=KEEP_LOG)
    # The first run is still starting up, so its start-up marker is set: the second one
    # asks whether the previous start failed. No lets it go on as usual.
    ui.click(NO_BUTTON, cls=DIALOG_CLASS, exe="setup.exe", other_than=first_pid,
             control=MESSAGE_TEXT)
    second_pid = wait_for_first(ui, other_than=first_pid).pid

    cancel(ui, second, second_pid)
    cancel(ui, first, first_pid)
    assert logs_with(win_temp, "exiting") == []
