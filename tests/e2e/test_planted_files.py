"""Files planted beside the installer are neither loaded nor run.

An installer usually starts from a downloads folder, where a web page can drop files of
its choosing. A DLL named like one that the runtime's jvm.dll imports from its own bin
directory, and a java.exe for the PATH search ("S"), must stay untouched there while the
real runtime still loads.
"""

import shutil

import pytest

import harness
from harness import compile_tool, winpath

standin = pytest.importorskip("standin")

NO_JAVA_ENVIRONMENT = dict(harness.NO_JAVA_ENVIRONMENT, QLN_SEARCH_JAVA=None, WINEPATH=None)


def installer_toml(sequence):
    return """
[entries]
101 = "Planted Files"
122 = "demo.Main"
126 = "1.5"
128 = "%s"
""" % sequence


def read_log(directory):
    logs = sorted(directory.glob("qln_nlog_*"))
    assert logs, "no log file in %s" % directory
    return logs[-1].read_text(errors="replace")


@pytest.fixture(scope="session")
def planted_dll(tmp_path_factory):
    dll = compile_tool(
        "planted_dll", [], tmp_path_factory.mktemp("planted"), output_name="qlnstandinrt.dll"
    )
    if dll is None:
        pytest.skip("mingw compiler not available for the planted DLL")
    return dll


def test_a_dll_planted_beside_the_installer_is_not_loaded_with_the_runtime(
    wine, win_temp, make_installer, tmp_path, planted_dll
):
    # The runtime's jvm.dll imports qlnstandinrt.dll from the runtime's bin directory.
    home = standin.make_java_home(tmp_path / "jre", jvm_subdirs=("client",), jvm_needs_bin=True)
    downloads = tmp_path / "Downloads"
    setup = make_installer(downloads, installer_toml("EQLN_SEARCH_JAVA"))
    shutil.copy(planted_dll, downloads / "qlnstandinrt.dll")
    env = dict(NO_JAVA_ENVIRONMENT, QLN_SEARCH_JAVA=winpath(home))
    wine.run(setup, ["-create-qln-log", "-q"], env=env, cwd=downloads)
    log = read_log(win_temp)
    assert "Loading of JVM-DLL successful" in log
    assert not (downloads / "planted_ran.txt").exists(), "the planted DLL ran in the installer"


def test_the_path_search_skips_a_java_exe_planted_beside_the_installer(
    wine, win_temp, make_installer, tmp_path
):
    downloads = tmp_path / "Downloads"
    setup = make_installer(downloads, installer_toml("S"))
    planted = standin.make_java_home(downloads / "planted")
    for name in ("java.exe", "banner.txt"):
        if (planted / "bin" / name).exists():
            shutil.copy(planted / "bin" / name, downloads / name)
    result = wine.run(setup, ["-create-qln-log", "-q"], env=NO_JAVA_ENVIRONMENT, cwd=downloads)
    assert result.returncode == 83, result.stdout + result.stderr
    assert not (downloads / "runs.log").exists(), "the planted java.exe was run"


def test_the_path_search_finds_java_exe_in_a_path_entry(wine, win_temp, make_installer, tmp_path):
    home = standin.make_java_home(tmp_path / "jre")
    setup = make_installer(tmp_path / "Downloads", installer_toml("S"))
    env = dict(NO_JAVA_ENVIRONMENT, WINEPATH=winpath(home / "bin"))
    wine.run(setup, ["-create-qln-log", "-q"], env=env)
    log = read_log(win_temp)
    assert "Loading of JVM-DLL successful" in log
    assert any("-version" in run.command_line for run in standin.read_runs(home))
