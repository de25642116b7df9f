"""Whole-program runs of blocks that the builder would refuse, written by tests/e2e/blockwriter.py.

The block is the trust boundary: whoever appended it, the launcher must not write outside
its temporary directory, extract under a cut name, or accept a checksum that covers less
than what it reads. A refused block is a damaged installer: quiet runs end with exit code 1
and leave no temporary directory; a failed integrity check shows message 20016 in a box
(even in quiet mode), closed here by tools/click_ok.c.
"""

import struct

import pytest
from blockwriter import Block, write_installer
from harness import NO_JAVA_ENVIRONMENT, run_closing_box

RUN_ENVIRONMENT = dict(NO_JAVA_ENVIRONMENT, QUILLON_LOG="yes")
CAPTION = "Untrusted Block Caption"
DAMAGED = "Installer file is damaged"
SENTINEL = b"the user's own file\r\n"


def block(files, **fields):
    entries = {101: "Untrusted Block", 122: "demo.Main", 126: "1.5"}
    entries.update(fields.pop("entries", {}))
    return Block(
        entries=entries,
        messages={20013: CAPTION, 20016: DAMAGED},
        files=files,
        **fields,
    )


def temp_dirs(win_temp):
    return sorted(p for p in win_temp.iterdir() if p.is_dir() and "_dir" in p.name)


def read_log(win_temp):
    logs = sorted(win_temp.glob("qln_nlog_*"))
    return logs[-1].read_text(errors="replace") if logs else ""


def run_quiet(wine, setup):
    return wine.run(setup, ["-q"], env=RUN_ENVIRONMENT)


def plant_sentinels(win_temp):
    """SENTINEL files one and two levels above the temporary directory (which is created
    inside win_temp); returns their paths."""
    planted = [win_temp / "SENTINEL", win_temp.parent / ("SENTINEL_" + win_temp.name)]
    for path in planted:
        path.write_bytes(SENTINEL)
    return planted


@pytest.mark.parametrize(
    "bad_name",
    [
        "..\\SENTINEL",
        "..\\..\\SENTINEL_{temp}",
        "a\\..\\..\\SENTINEL",
        "../SENTINEL",
        "\\SENTINEL",
        "Z:{temp_path}\\SENTINEL",
        "C:SENTINEL",
        "NUL.txt",
        "lib\\sub\\x.txt",
        "trailing.",
    ],
)
def test_a_name_outside_the_temporary_directory_refuses_the_installer(
    wine, win_temp, stub_exe, tmp_path, bad_name
):
    planted = plant_sentinels(win_temp)
    name = bad_name.format(temp=win_temp.name, temp_path=str(win_temp).replace("/", "\\"))
    files = [("first.txt", b"first file"), (name, b"attacker's bytes"), ("last.txt", b"last")]
    setup = write_installer(stub_exe, tmp_path / "setup.exe", block(files))
    result = run_quiet(wine, setup)
    assert result.returncode == 1, result.stdout + result.stderr
    for path in planted:
        assert path.read_bytes() == SENTINEL, path
    assert temp_dirs(win_temp) == []
    log = read_log(win_temp)
    assert "invalid included file list" in log
    # Refused before anything was written, the harmless first file included.
    assert "extracting Z:" not in log and "creating directory" not in log


def long_names(count, length):
    return ["lib\\%s%03d.jar" % ("n" * (length - 11), i) for i in range(count)]


def test_a_name_list_longer_than_a_configuration_buffer_is_extracted_in_full(
    wine, win_temp, stub_exe, tmp_path
):
    names = long_names(100, 90)
    assert len(";".join(names)) > 9000
    files = [(name, b"content of %d" % i) for i, name in enumerate(names)]
    setup = write_installer(stub_exe, tmp_path / "setup.exe", block(files))
    result = run_quiet(wine, setup)
    assert result.returncode == 83, result.stdout + result.stderr
    (directory,) = temp_dirs(win_temp)
    extracted = sorted(p.name for p in (directory / "lib").iterdir())
    assert extracted == sorted(name.split("\\")[1] for name in names)
    for i, name in enumerate(names):
        assert (directory / "lib" / name.split("\\")[1]).read_bytes() == b"content of %d" % i


@pytest.mark.parametrize(
    "list_text",
    [
        pytest.param(lambda names: ";".join(names[:-1]), id="one-name-missing"),
        pytest.param(lambda names: ";".join(names[:50]) + ";;" + ";".join(names[50:]), id="empty-name"),
    ],
)
def test_a_list_with_fewer_names_than_the_count_refuses_the_installer(
    wine, win_temp, stub_exe, tmp_path, list_text
):
    names = long_names(100, 90)
    files = [(name, b"x") for name in names]
    setup = write_installer(
        stub_exe, tmp_path / "setup.exe", block(files, entries={2003: list_text(names)})
    )
    result = run_quiet(wine, setup)
    assert result.returncode == 1, result.stdout + result.stderr
    assert temp_dirs(win_temp) == []
    assert "invalid included file list" in read_log(win_temp)


FILES = [("app.jar", b"application bytes " * 100), ("lib\\x.jar", b"library"), ("readme.txt", b"r")]


def covered_lengths():
    tables = len(block(FILES).tables())
    region = len(block(FILES).region())
    return [
        pytest.param(0, id="covers-nothing"),
        pytest.param(tables, id="covers-the-tables-only"),
        pytest.param(tables + 4, id="ends-inside-a-size-field"),
        pytest.param(region - 1, id="one-byte-of-the-last-file-outside"),
    ]


@pytest.mark.parametrize("covered", covered_lengths())
def test_a_covered_length_short_of_the_files_fails_the_check(
    wine, win_temp, stub_exe, tmp_path, click_ok_exe, covered
):
    # The checksum matches the bytes the length covers, so only the length is wrong.
    setup = write_installer(stub_exe, tmp_path / "setup.exe", block(FILES), covered_length=covered)
    result, driver = run_closing_box(wine, click_ok_exe, CAPTION, setup, ["-q"], RUN_ENVIRONMENT)
    assert driver.returncode == 0, "no message box appeared"
    assert driver.stdout.splitlines()[:2] == [CAPTION, DAMAGED]
    assert result.returncode == 1
    assert temp_dirs(win_temp) == []
    assert "extracting files" not in read_log(win_temp)


def test_the_full_covered_length_with_remaining_data_passes(wine, win_temp, stub_exe, tmp_path):
    setup = write_installer(stub_exe, tmp_path / "setup.exe", block(FILES, remaining=b"rest"))
    result = run_quiet(wine, setup)
    assert result.returncode == 83, result.stdout + result.stderr
    (directory,) = temp_dirs(win_temp)
    assert (directory / "app.jar").read_bytes() == FILES[0][1]


def test_a_negative_file_size_is_a_read_error(wine, win_temp, stub_exe, tmp_path):
    # Without the check (flag 0) a negative size must not make the next size field come
    # from the content that follows.
    contents = [b"A" * 16, b"second"]
    records = struct.pack("<q", -8) + bytes(b ^ 0x88 for b in contents[0])
    records += struct.pack("<q", len(contents[1])) + bytes(b ^ 0x88 for b in contents[1])
    files = [("a.txt", contents[0]), ("b.txt", contents[1])]
    setup = write_installer(
        stub_exe, tmp_path / "setup.exe", block(files, records=records, integrity=0)
    )
    result = run_quiet(wine, setup)
    assert result.returncode == 1, result.stdout + result.stderr
    assert temp_dirs(win_temp) == []
    log = read_log(win_temp)
    assert "negative file size" in log
    assert "b.txt" not in log
