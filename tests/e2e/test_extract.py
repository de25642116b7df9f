"""Whole-program runs of the integrity check and the extraction of included files.

The runs are quiet and find no Java runtime, so a run that gets past extraction ends in
the orderly exit 83 and leaves its temporary directory behind, which the tests inspect.

A damaged file makes the launcher show message 20016 in a message box even in quiet mode.
The tests close that box with a small driver (tools/click_ok.c, compiled here with the
mingw compiler) that finds the dialog by its caption, reports its text and clicks OK; so
the real box is exercised under the session's display and no run can hang on it.
"""

import random
import struct

import pytest

from harness import NO_JAVA_ENVIRONMENT, appended_data_start, run_closing_box

CAPTION = "Extract Test Caption"
DAMAGED = "Installer file is damaged"

# Variables that could lead the runtime search to some Java runtime of the machine.
# QUILLON_LOG keeps the log file: the log switch would first ask whether to show it.
RUN_ENVIRONMENT = dict(NO_JAVA_ENVIRONMENT, QUILLON_LOG="yes")

PAYLOAD = {
    # Larger than several 8192-byte chunks, not a multiple of one, every byte value present.
    "app.jar": bytes(random.Random(7).randrange(256) for _ in range(3 * 8192 + 1234)),
    "lib\\x.jar": bytes(range(256)) * 5 + b"\x88\x00\x88",
    "empty.txt": b"",
    "readme.txt": b"included file\r\n",
}


def installer_toml(integrity=True, names=None):
    names = list(PAYLOAD) if names is None else names
    files = "".join(
        '[[files]]\nname = "%s"\nsource = "%s"\n'
        % (name.replace("\\", "\\\\"), source_name(name))
        for name in names
    )
    return """integrity = %s
[entries]
101 = "Extract Test"
122 = "demo.Main"
126 = "1.5"
[messages]
20013 = "%s"
20016 = "%s"
%s""" % ("true" if integrity else "false", CAPTION, DAMAGED, files)


def source_name(name):
    return "src_" + name.replace("\\", "_")


def source_files(names=None):
    names = list(PAYLOAD) if names is None else names
    return {source_name(name): PAYLOAD[name] for name in names}


def block_layout(exe):
    """(start of the appended block, covered length) read from the PE headers."""
    data = exe.read_bytes()
    start = appended_data_start(data)
    assert struct.unpack_from("<I", data, start)[0] == 0xE8E413D5
    covered = struct.unpack_from("<q", data, start + 12)[0]
    return start, covered


def patch(exe, offset, new_bytes):
    data = bytearray(exe.read_bytes())
    data[offset : offset + len(new_bytes)] = new_bytes
    exe.write_bytes(bytes(data))


def flip_byte(exe, offset):
    data = exe.read_bytes()
    patch(exe, offset, bytes([data[offset] ^ 0x01]))


def temp_dirs(win_temp):
    return sorted(p for p in win_temp.iterdir() if p.is_dir() and "_dir" in p.name)


def read_log(directory):
    logs = sorted(directory.glob("qln_nlog_*"))
    return logs[-1].read_text(errors="replace") if logs else ""


def run_quiet(wine, setup, *extra):
    return wine.run(setup, ["-q", *extra], env=RUN_ENVIRONMENT)


def assert_extracted(directory):
    for name, content in PAYLOAD.items():
        target = directory / name.replace("\\", "/")
        if content:
            assert target.read_bytes() == content, name
        else:
            assert not target.exists(), "a size-0 file must not be created"
    assert (directory / "lib").is_dir()


def run_closing_box_quietly(wine, click_ok_exe, setup, *extra):
    """Quiet run while the driver closes the message box; (launcher result, driver result)."""
    return run_closing_box(wine, click_ok_exe, CAPTION, setup, ["-q", *extra], RUN_ENVIRONMENT)


def test_included_files_are_extracted_into_a_new_temp_directory(
    wine, win_temp, make_installer, tmp_path
):
    setup = make_installer(tmp_path, installer_toml(), source_files())
    result = run_quiet(wine, setup)
    assert result.returncode == 83, result.stdout + result.stderr
    (directory,) = temp_dirs(win_temp)
    assert_extracted(directory)
    log = read_log(win_temp)
    assert "Included files: 4" in log
    assert "extracting files done" in log
    assert "checksums:" in log


def test_damaged_covered_region_shows_message_and_leaves_no_temp_directory(
    wine, win_temp, make_installer, tmp_path, click_ok_exe
):
    setup = make_installer(tmp_path, installer_toml(), source_files())
    start, covered = block_layout(setup)
    flip_byte(setup, start + 20 + covered // 2)
    result, driver = run_closing_box_quietly(wine, click_ok_exe, setup)
    assert driver.returncode == 0, "no message box appeared"
    assert driver.stdout.splitlines()[:2] == [CAPTION, DAMAGED]
    assert result.returncode == 1
    assert temp_dirs(win_temp) == []
    assert "extracting files" not in read_log(win_temp)


@pytest.mark.parametrize(
    "integrity, switches",
    [(True, ["-nocheck"]), (False, [])],
    ids=["nocheck-switch", "integrity-flag-off"],
)
def test_switched_off_check_accepts_a_damaged_file(
    wine, win_temp, make_installer, tmp_path, integrity, switches
):
    setup = make_installer(tmp_path, installer_toml(integrity=integrity), source_files())
    start, covered = block_layout(setup)
    # Damage the stored checksum itself: only a skipped check lets this run through.
    flip_byte(setup, start + 8)
    result = run_quiet(wine, setup, *switches)
    assert result.returncode == 83, result.stdout + result.stderr
    (directory,) = temp_dirs(win_temp)
    assert_extracted(directory)
    assert "verifying integrity" not in read_log(win_temp)


def test_bytes_after_the_covered_region_do_not_matter(wine, win_temp, make_installer, tmp_path):
    setup = make_installer(tmp_path, installer_toml(), source_files())
    with open(setup, "ab") as file:
        file.write(b"\x00" * 7 + b"signature and padding" * 50)
    result = run_quiet(wine, setup)
    assert result.returncode == 83, result.stdout + result.stderr
    (directory,) = temp_dirs(win_temp)
    assert_extracted(directory)


def test_name_with_two_directory_levels_refuses_the_installer(
    wine, win_temp, make_installer, tmp_path
):
    # The builder refuses such a name, so build with a stand-in of the same length and put
    # the second backslash into the stored name list afterwards (the checksum then no
    # longer matches, hence no check). The launcher refuses it before creating anything.
    names = ["readme.txt", "a\\bXc.txt"]
    files = source_files(names[:1])
    files[source_name(names[1])] = b"two levels"
    setup = make_installer(tmp_path, installer_toml(integrity=False, names=names), files)
    data = setup.read_bytes()
    start, _ = block_layout(setup)
    offset = data.index(b"readme.txt;a\\bXc.txt", start)
    patch(setup, offset, b"readme.txt;a\\b\\c.txt")
    result = run_quiet(wine, setup)
    assert result.returncode == 1
    assert temp_dirs(win_temp) == []
    log = read_log(win_temp)
    assert "invalid included file list" in log and "a\\b\\c.txt" in log
    assert "creating directory" not in log and "extracting files done" not in log


def test_file_size_beyond_the_data_is_a_read_failure(wine, win_temp, make_installer, tmp_path):
    names = ["readme.txt", "app.jar"]
    setup = make_installer(
        tmp_path, installer_toml(integrity=False, names=names), source_files(names)
    )
    start, covered = block_layout(setup)
    # Without remaining data the last file ends the covered region; its size field sits
    # right before its content. Claim more bytes than the file holds.
    size_field = start + 20 + covered - len(PAYLOAD["app.jar"]) - 8
    assert struct.unpack_from("<q", setup.read_bytes(), size_field)[0] == len(PAYLOAD["app.jar"])
    patch(setup, size_field, struct.pack("<q", len(PAYLOAD["app.jar"]) + 100000))
    result = run_quiet(wine, setup)
    assert result.returncode == 1
    assert temp_dirs(win_temp) == []
    log = read_log(win_temp)
    assert "ReadFile failed" in log
    assert "Failed to extract" in log
