"""The progress dialog and the question dialog of an interactive run, driven through
tools/ui_driver.c: their texts, buttons and layout, Locate with a file dialog, Cancel.
Screenshots of both dialogs are saved under <build root>/screenshots."""

import time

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
PREPARING = (
    "Demo App is preparing the quillon Wizard which will guide you through the rest of the "
    "setup process."
)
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


def markers(wine, pid):
    """(global, per-process) start-up markers as reg shows them; None when absent."""
    return (
        wine.reg_query(MARKER_KEY, "InstallStarted"),
        wine.reg_query(MARKER_KEY, "InstallStarted_%d" % pid),
    )


def bar_state(window):
    control = window.control(PROGRESS_BAR)
    return control.position, control.range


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
    markers_while_asking = markers(wine, question.pid)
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
    # Set before the runtime search (a dialog exists: both), cleared by the Cancel.
    assert markers_while_asking == ("0x1", "0x1")
    assert markers(wine, question.pid) == (None, None)


@pytest.mark.parametrize(
    "url, minimum, maximum, text",
    [
        ("http://127.0.0.1:9/jre.tar.gz", "", "", WITH_DOWNLOAD),
        ("", "1.5", "", LOCATE_ONLY + " (minimum version: 1.5)"),
        ("http://127.0.0.1:9/jre.tar.gz", "", "1.8", WITH_DOWNLOAD + " (maximum version: 1.8)"),
        (
            "",
            "1.5",
            "1.8.0_202",
            LOCATE_ONLY + " (minimum version: 1.5, maximum version: 1.8.0_202)",
        ),
    ],
)
def test_question_text_follows_download_url_and_bounds(
    wine,
    win_temp,
    tmp_path,
    make_installer,
    ui,
    screenshot_dir,
    clean_registry,
    url,
    minimum,
    maximum,
    text,
):
    exe = make_installer(
        tmp_path / "installer", installer_toml(_150=url, _126=minimum, _127=maximum)
    )
    run = Background(wine, exe, [], env=KEEP_LOG)

    question = find_question(ui)
    if minimum and maximum:
        screenshot(wine, question, screenshot_dir / "question_dialog_locate_only.png")
    if not url:
        # Without a download the hidden button (or Enter aimed at it) ends nothing.
        ui.click(DOWNLOAD_BUTTON, cls=DIALOG_CLASS, exe="setup.exe", control=LOCATE_BUTTON)
        ui.click(OK_BUTTON, cls=DIALOG_CLASS, exe="setup.exe", control=LOCATE_BUTTON)
    result = cancel_question(ui, run)

    assert question.text(MAIN_TEXT) == text
    assert question.control(DOWNLOAD_BUTTON).visible == bool(url)
    assert result.returncode == 1


FILE_DIALOG_TITLE = 'Please choose the file "java.exe" of the JRE'
NO_JVM_TEXT = (
    "No JVM could be found on your system.\nPlease define TARROW_JAVA_HOME\nto point to an "
    "installed 32-bit JDK or JRE or download a JRE from "
)


def locate(ui, java_exe):
    """Presses Locate and picks java_exe in the file dialog; returns the file dialog."""
    ui.click(LOCATE_BUTTON, cls=DIALOG_CLASS, exe="setup.exe", control=LOCATE_BUTTON)
    return ui.pick_file(
        winpath(java_exe), cls=DIALOG_CLASS, exe="setup.exe", title=FILE_DIALOG_TITLE
    )


def located_key(java_exe):
    return LOCATED_KEY + "\\" + winpath(java_exe).replace("\\", "/")


def located_anywhere(wine, java_exe):
    return any(
        wine.reg_query_typed(hive + "\\" + located_key(java_exe), None) is not None
        for hive in ("HKLM", "HKCU")
    )


def test_locate_loads_and_remembers_the_picked_runtime(
    wine, win_temp, tmp_path, make_installer, ui, clean_registry
):
    from standin import make_java_home

    home = make_java_home(tmp_path / "runtime", "1.8.0_40")
    exe = make_installer(tmp_path / "installer", installer_toml(_126="1.5"))
    run = Background(wine, exe, [], env=KEEP_LOG)

    find_question(ui)
    file_dialog = locate(ui, home / "bin" / "java.exe")
    gone = ui.gone(cls=DIALOG_CLASS, exe="setup.exe", control=LOCATE_BUTTON, timeout=30)
    result = run.result()

    assert file_dialog.title == FILE_DIALOG_TITLE
    assert gone, "the question dialog stayed open"
    assert located_anywhere(wine, home / "bin" / "java.exe")
    lines = read_log(win_temp)
    java = winpath(home / "bin" / "java.exe")
    assert "Got JRE location %s (java exe: 1)" % java in lines
    assert "Loading of JVM-DLL successful" in lines
    assert "Canceled installer" not in lines
    # Past the runtime choice the run starts the JVM with the picked runtime.
    assert lines.index("Loading of JVM-DLL successful") < len(lines) - 1, lines
    assert result.returncode == 0, result


def test_too_old_pick_keeps_the_question_open(
    wine, win_temp, tmp_path, make_installer, ui, clean_registry
):
    from standin import make_java_home

    home = make_java_home(tmp_path / "runtime", "1.8.0_40")
    exe = make_installer(tmp_path / "installer", installer_toml(_126="1.9"))
    run = Background(wine, exe, [], env=KEEP_LOG)

    find_question(ui)
    locate(ui, home / "bin" / "java.exe")
    error_box = ui.click(OK_BUTTON, cls=DIALOG_CLASS, exe="setup.exe", control=MESSAGE_TEXT)
    still_open = find_question(ui, timeout=10)
    result = cancel_question(ui, run)

    assert error_box.text(MESSAGE_TEXT).startswith(NO_JVM_TEXT), error_box.text(MESSAGE_TEXT)
    assert still_open.text(MAIN_TEXT).endswith("(minimum version: 1.9)")
    assert result.returncode == 1
    assert not located_anywhere(wine, home / "bin" / "java.exe")
    assert "Provided JVM unusable" in [l.replace("ERROR: ", "") for l in read_log(win_temp)]


@pytest.mark.parametrize(
    "args, bar",
    [
        ([], (100, (0, 400))),  # the integrity check filled the first band
        (["-nocheck"], (101, (100, 400))),  # no check: the band is skipped
    ],
)
def test_progress_cancel_ends_the_run_with_1(
    wine, win_temp, tmp_path, make_installer, ui, clean_registry, args, bar
):
    from standin import make_java_home

    # java.exe answers "-version" only after a while: the run waits in the runtime search
    # with the progress dialog up and its Cancel button live.
    home = make_java_home(tmp_path / "runtime", "1.8.0_40", delay_ms=8000)
    exe = make_installer(tmp_path / "installer", installer_toml())
    env = dict(KEEP_LOG, QUILLON_JAVA_HOME=winpath(home))
    run = Background(wine, exe, args, env=env)

    progress = ui.find(cls=PROGRESS_CLASS, exe="setup.exe", timeout=40)
    # The bar reaches the end of the first band once the check is done; the search then
    # waits for java.exe.
    deadline = time.monotonic() + 20
    while bar_state(progress) != bar and time.monotonic() < deadline:
        progress = ui.find(cls=PROGRESS_CLASS, exe="setup.exe", timeout=5)
    markers_while_searching = markers(wine, progress.pid)
    ui.click(CANCEL_BUTTON, cls=PROGRESS_CLASS, exe="setup.exe")
    result = run.result()

    assert bar_state(progress) == bar
    assert result.returncode == 1
    assert markers_while_searching == ("0x1", "0x1")
    assert markers(wine, progress.pid) == (None, None)
    lines = read_log(win_temp)
    assert "Canceled installer" in lines
    assert not any(line.startswith("Loading of JVM-DLL") for line in lines)
    # The fatal exit emptied the temporary directory. The directory itself may stay while
    # the java.exe still answering "-version" has it as its current directory.
    for directory in win_temp.glob("trw*.tmp_dir*"):
        assert list(directory.iterdir()) == []


def test_dialog_on_demand_opens_for_the_offer_and_closes_after_locate(
    wine, win_temp, tmp_path, make_installer, ui, clean_registry
):
    from standin import make_java_home

    # 155 = 1: the run starts without a window; the progress dialog appears only when no
    # runtime is found, and its worker offers Download or Locate.
    home = make_java_home(tmp_path / "runtime", "1.8.0_40")
    exe = make_installer(tmp_path / "installer", installer_toml(_155="1", _150="http://x/j"))
    run = Background(wine, exe, [], env=KEEP_LOG)

    find_question(ui)
    progress = ui.find(cls=PROGRESS_CLASS, exe="setup.exe", timeout=5)
    locate(ui, home / "bin" / "java.exe")
    closed = ui.gone(cls=PROGRESS_CLASS, exe="setup.exe", timeout=30)
    result = run.result()

    assert progress.text(MAIN_TEXT) == PREPARING
    bar_control = progress.control(PROGRESS_BAR)
    assert bar_control.range == (0, 100)  # the dialog's own range: no launch sequence in it
    assert closed
    assert result.returncode == 0, result
    lines = read_log(win_temp)
    assert "Loading of JVM-DLL successful" in lines
    assert "Canceled installer" not in lines
