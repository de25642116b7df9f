"""The fatal-exit clean-up deletes only what this run made.

A language restart works inside the folder it was started from and must leave that folder
as it is; the clean-up of a directory this run did create removes links inside it (junctions,
symbolic links) as links and never deletes the files they point to.
"""

import os
import struct
import threading
import time

import pytest
from blockwriter import Block, write_installer
from harness import NO_JAVA_ENVIRONMENT, winpath

standin = pytest.importorskip("standin")

RUN_ENVIRONMENT = dict(NO_JAVA_ENVIRONMENT, QUILLON_LOG="yes")
USER_FILE = b"the user's document\r\n"


def read_log(win_temp):
    logs = sorted(win_temp.glob("qln_nlog_*"))
    return logs[-1].read_text(errors="replace") if logs else ""


def temp_dirs(win_temp):
    return sorted(p for p in win_temp.iterdir() if p.is_dir() and "_dir" in p.name)


def user_folder(root):
    """A downloads folder with the user's files, one of them in a sub-folder."""
    folder = root / "Downloads"
    (folder / "photos").mkdir(parents=True)
    (folder / "letter.txt").write_bytes(USER_FILE)
    (folder / "photos" / "holiday.jpg").write_bytes(USER_FILE)
    return folder


def assert_user_files_intact(folder):
    assert (folder / "letter.txt").read_bytes() == USER_FILE
    assert (folder / "photos" / "holiday.jpg").read_bytes() == USER_FILE


@pytest.mark.parametrize("failure", ["jvm-creation", "included-runtime"])
def test_a_failing_language_restart_leaves_the_folder_it_started_in(
    wine, win_temp, stub_exe, tmp_path, failure
):
    # A language restart takes its current folder as the temporary directory. Started from
    # a downloads folder it must not delete the user's files there when it fails: either
    # the runtime's JVM creation fails, or the folder holds a "jre" that cannot be loaded.
    folder = user_folder(tmp_path)
    home = standin.make_java_home(tmp_path / "runtime")
    standin.write_jvm_script(home, "create-result -1\n")
    if failure == "included-runtime":
        (folder / "jre").mkdir()
    block = Block(
        entries={101: "Restart", 122: "demo.Main", 126: "1.5", 128: "EQLN_SEARCH_JAVA",
                 1009: "Internal error {0}"},
        files=[("app.jar", b"jar")],
    )
    setup = write_installer(stub_exe, tmp_path / "setup.exe", block)
    env = dict(RUN_ENVIRONMENT, QLN_SEARCH_JAVA=winpath(home))
    result = wine.run(setup, ["__qln_lang_restart"], env=env, cwd=folder)
    log = read_log(win_temp)
    assert "Starting work" in log, result.stdout + result.stderr
    assert_user_files_intact(folder)


def test_cleanup_removes_a_directory_link_without_deleting_its_target(
    wine, win_temp, stub_exe, tmp_path
):
    # A large first file keeps extraction busy while the test puts a link to a folder of
    # user files into the new temporary directory; the second file's size claims more
    # bytes than the block holds, so extraction fails and the fatal exit cleans up.
    big = 96 * 1024 * 1024
    records = struct.pack("<q", big) + bytes(big)
    records += struct.pack("<q", 1 << 20) + b"short"
    block = Block(
        entries={101: "Cleanup", 122: "demo.Main", 126: "1.5"},
        files=[("big.bin", b""), ("cut.bin", b"")],
        records=records,
        integrity=0,
    )
    setup = write_installer(stub_exe, tmp_path / "setup.exe", block)
    documents = tmp_path / "Documents"
    documents.mkdir()
    (documents / "letter.txt").write_bytes(USER_FILE)

    planted = {}

    def plant_link():
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not planted:
            for directory in temp_dirs(win_temp):
                os.symlink(documents, directory / "link", target_is_directory=True)
                planted["at"] = directory
                return
            time.sleep(0.002)

    thread = threading.Thread(target=plant_link)
    thread.start()
    result = wine.run(setup, ["-q"], env=RUN_ENVIRONMENT)
    thread.join()

    assert "at" in planted, "no temporary directory appeared"
    log = read_log(win_temp)
    assert result.returncode == 1, result.stdout + result.stderr
    assert "\\link (" in log, "the link was planted after the clean-up had run:\n" + log
    assert (documents / "letter.txt").read_bytes() == USER_FILE
