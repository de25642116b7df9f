"""The progress dialog and the question dialog of an interactive run, driven through
tools/ui_driver.c: their texts, buttons and layout, Locate with a file dialog, Cancel.
Screenshots of both dialogs are saved under <build root>/screenshots."""

import shutil

import pytest

from harness import winpath
from ui import (
    CANCEL_BUTTON,
    DIALOG_CLASS,
    DOWNLOAD_BUTTON,
    LOCATE_BUTTON,
    MAIN_TEXT,
    MESSAGE_TEXT,
    OK_BUTTON,
    PROGRESS_BAR,
    PROGRESS_CLASS,
    STATUS_LINE,
    Background,
    screenshot,
)

KEEP_LOG = {"QUILLON_LOG": "yes", "TARROW_LOG": None}
LOCATED_KEY = r"SOFTWARE\fernhollow\tarrow\locatedjvms"
MARKER_KEY = r"HKCU\SOFTWARE\fernhollow\tarrow"

CAPTION = "quillon Wizard"
PREPARING = "Demo App is preparing the quillon Wizard which will guide you through the rest of the setup process."
WITH_DOWNLOAD = (
    "The quillon wizard could not find a Java(TM) Runtime Environment on your system. "
    "You can locate or download a suitable 32-bit JRE."
)
LOCATE_ONLY = (
    "The quillon wizard could not find a Java(TM) Runtime Environment on your system. "
    "Please locate a suitable 32-bit JRE."
)

# An interactive installer (107 = 1: errors in message boxes) without any runtime.
INSTALLER_TOML = """
[entries]
101 = "Demo App"
2001 = "i"
107 = "1"
%(extra)s
[[files]]
name = "app.jar"
content = "jar"
"""


def installer_toml(**entries):
    return INSTALLER_TOML % {
        "extra": "\n".join('%d = "%s"' % (int(k[1:]), v) for k, v in entries.items())
    }


def read_log(win_temp):
    (log,) = sorted(win_temp.glob("qln_nlog_*"))
    return log.read_text(encoding="latin-1").splitlines()


@pytest.fixture
def clean_registry(wine):
    """Leaves no located runtime and no start-up marker behind for later tests."""
    yield
    for hive in ("HKLM", "HKCU"):
        wine.reg_delete(hive + "\\" + LOCATED_KEY)
    wine.reg_delete(MARKER_KEY, "InstallStarted")


def find_question(ui, timeout=40):
    return ui.find(cls=DIALOG_CLASS, exe="setup.exe", control=LOCATE_BUTTON, timeout=timeout)


def cancel_question(ui, run):
    ui.click(CANCEL_BUTTON, cls=DIALOG_CLASS, exe="setup.exe", control=LOCATE_BUTTON)
    return run.result()


def test_progress_and_question_dialogs_render_their_texts(
    wine, win_temp, tmp_path, make_installer, ui, screenshot_dir, clean_registry
):
    toml = installer_toml(_150="http://127.0.0.1:9/jre.tar.gz")
    exe = make_installer(tmp_path / "installer", toml)
    run = Background(wine, exe, [], env=KEEP_LOG)

    progress = ui.find(cls=PROGRESS_CLASS, exe="setup.exe", timeout=40)
    question = find_question(ui)
    screenshot(wine, question, screenshot_dir / "question_dialog.png")
    # Both are centred on the same spot: the question goes aside for the progress dialog.
    ui.move(0, 0, cls=DIALOG_CLASS, exe="setup.exe", control=LOCATE_BUTTON)
    screenshot(wine, progress, screenshot_dir / "progress_dialog.png")
    result = cancel_question(ui, run)

    assert progress.title == CAPTION
    assert progress.text(MAIN_TEXT) == PREPARING
    assert progress.text(CANCEL_BUTTON) == "Cancel"
    assert progress.control(PROGRESS_BAR).visible
    assert not progress.control(STATUS_LINE).visible

    assert question.title == CAPTION
    assert question.text(MAIN_TEXT) == WITH_DOWNLOAD
    assert [question.text(i) for i in (DOWNLOAD_BUTTON, LOCATE_BUTTON, CANCEL_BUTTON)] == [
        "Download",
        "Locate",
        "Cancel",
    ]
    assert question.control(DOWNLOAD_BUTTON).visible

    assert result.returncode == 1
    assert "Canceled installer" in read_log(win_temp)
