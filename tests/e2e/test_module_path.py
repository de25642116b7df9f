"""The launcher reads its block from its own file, whatever characters the file's path has.

Converting the path to the ANSI code page by best fit turned a fullwidth "ｓｅｔｕｐ.exe" into
"setup.exe", so a twin beside it supplied the configuration and files, and turned "Ł" into
"L", so an installer in such a folder could not open itself. The blocks are written by
tests/e2e/blockwriter.py.
"""

import pytest
from blockwriter import Block, write_installer
from harness import NO_JAVA_ENVIRONMENT

RUN_ENVIRONMENT = dict(NO_JAVA_ENVIRONMENT, QUILLON_LOG="yes")


def installer(stub_exe, path, file_name):
    block = Block(
        entries={101: "Module Path", 122: "demo.Main", 126: "1.5"},
        files=[(file_name, b"from " + file_name.encode())],
    )
    path.parent.mkdir(parents=True, exist_ok=True)
    return write_installer(stub_exe, path, block)


def extracted_names(win_temp):
    return sorted(
        f.name for d in win_temp.iterdir() if d.is_dir() and "_dir" in d.name for f in d.iterdir()
    )


def test_a_fullwidth_name_reads_its_own_block_not_its_twins(wine, win_temp, stub_exe, tmp_path):
    folder = tmp_path / "Downloads"
    installer(stub_exe, folder / "setup.exe", "twin.txt")
    signed = installer(stub_exe, folder / "\uff53\uff45\uff54\uff55\uff50.exe", "real.txt")
    result = wine.run(signed, ["-q"], env=RUN_ENVIRONMENT)
    assert result.returncode == 83, result.stdout + result.stderr
    assert extracted_names(win_temp) == ["real.txt"]


@pytest.mark.parametrize("folder_name", ["\u0141ukasz", "\u4e0b\u8f7d"], ids=["L-stroke", "cjk"])
def test_an_installer_in_a_folder_outside_the_code_page_starts(
    wine, win_temp, stub_exe, tmp_path, folder_name
):
    setup = installer(stub_exe, tmp_path / folder_name / "setup.exe", "real.txt")
    result = wine.run(setup, ["-q"], env=RUN_ENVIRONMENT)
    # Through the short form of the path, which the test volume has.
    assert result.returncode == 83, result.stdout + result.stderr
    assert extracted_names(win_temp) == ["real.txt"]
