"""Fixtures for end-to-end tests of the launcher under Wine.

Build trees come from QLN_BUILD_WIN32 and QLN_BUILD_NATIVE (default build/win32
and build/native); the Wine session from QLN_WINE_STATE (default build/wine).
"""

import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness import REPO, WineSession, build_installer, compile_tool, winpath  # noqa: E402

ENVIRONMENT_KEY = r"HKCU\Environment"
STARTUP_MARKER_KEY = r"HKCU\SOFTWARE\fernhollow\tarrow"


def _build_dir(variable, default):
    return Path(os.environ.get(variable) or REPO / "build" / default).resolve()


@pytest.fixture(scope="session")
def build_win32():
    return _build_dir("QLN_BUILD_WIN32", "win32")


@pytest.fixture(scope="session")
def build_native():
    return _build_dir("QLN_BUILD_NATIVE", "native")


def _require(path, what):
    if not path.is_file():
        pytest.fail("%s not built: %s is missing" % (what, path))
    return path


@pytest.fixture(scope="session")
def stub_exe(build_win32):
    return _require(build_win32 / "bin" / "qlnlauncher.exe", "launcher stub")


@pytest.fixture(scope="session")
def builder_exe(build_native):
    return _require(build_native / "builder" / "qlnbuild", "builder")


@pytest.fixture(scope="session")
def wine():
    """The private Wine session, started once; stopped only if started here."""
    session = WineSession().start()
    yield session
    session.stop()


@pytest.fixture(autouse=True)
def no_failed_start_marker(request):
    """Each test's first launcher start finds no failed-start marker of an earlier test.

    A run killed or ended after it marked its start leaves "InstallStarted" set, and the
    next interactive start asks about it (message 20015); tests that want this set it.
    """
    if "wine" in request.fixturenames:
        request.getfixturevalue("wine").reg_delete(STARTUP_MARKER_KEY, "InstallStarted")
    yield


@pytest.fixture
def win_temp(wine, tmp_path_factory):
    """A fresh directory that the Windows TEMP and TMP of new processes point to."""
    directory = tmp_path_factory.mktemp("wintemp")
    saved = {name: wine.reg_query_typed(ENVIRONMENT_KEY, name) for name in ("TEMP", "TMP")}
    for name in ("TEMP", "TMP"):
        wine.reg_add(ENVIRONMENT_KEY, name, "REG_SZ", winpath(directory))
    yield directory
    for name, previous in saved.items():
        if previous is None:
            wine.reg_delete(ENVIRONMENT_KEY, name)
        else:
            wine.reg_add(ENVIRONMENT_KEY, name, previous[0], previous[1])


@pytest.fixture
def make_installer(builder_exe, stub_exe):
    """make_installer(dir, toml_text, files=None, name="setup.exe") -> Path of the exe."""

    def make(directory, toml_text, files=None, name="setup.exe"):
        return build_installer(builder_exe, stub_exe, directory, toml_text, files, name)

    return make


@pytest.fixture(scope="session")
def click_ok_exe(tmp_path_factory):
    """tools/click_ok.c: waits for a message box by caption, prints its texts, clicks OK."""
    exe = compile_tool("click_ok", ["-luser32", "-lshell32"], tmp_path_factory.mktemp("tools"))
    if exe is None:
        pytest.skip("mingw compiler not available for the dialog driver")
    return exe


@pytest.fixture(scope="session")
def ui(wine, tmp_path_factory):
    """tools/ui_driver.c: finds the launcher's windows, reads their texts, presses buttons."""
    from ui import make_driver

    driver = make_driver(wine, tmp_path_factory.mktemp("uitools"))
    if driver is None:
        pytest.fail("mingw compiler not available for the UI driver")
    return driver


@pytest.fixture(scope="session")
def screenshot_dir(build_win32):
    """Screenshots of the dialogs are kept as test artifacts under the build root."""
    directory = build_win32.parent / "screenshots"
    directory.mkdir(parents=True, exist_ok=True)
    return directory
