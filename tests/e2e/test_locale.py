"""Choice of the message language in whole runs: the user's locale (LC_ALL for Wine) picks
the language tables of the installer, ids missing there keep their default texts.

The visible localized text is message 20016, which a damaged installer shows in a message
box even in quiet mode; the driver tools/click_ok.c finds the box by its caption, prints
caption and text and closes it. No table here translates the caption (20013), so every run
shows the default caption and the driver always finds the box.
"""

import struct

import pytest

from harness import NO_JAVA_ENVIRONMENT, appended_data_start, run_closing_box

CAPTION = "Locale Test Caption"

INSTALLER_TOML = """
[entries]
101 = "Locale Test"
2001 = "i"
107 = "1"
[messages]
20013 = "%s"
20016 = "damaged: default"
[[languages]]
code = "de"
[languages.messages]
20016 = "beschädigt: de"
[[languages]]
code = "de_AT"
[languages.messages]
20016 = "beschädigt: de_AT"
[[languages]]
code = "fr"
[languages.messages]
20016 = "endommagé: fr"
[[files]]
name = "app.jar"
content = "%s"
""" % (CAPTION, "x" * 4096)

RUN_ENV = dict(NO_JAVA_ENVIRONMENT, QUILLON_LOG="yes", TARROW_LOG=None)


@pytest.fixture
def damaged_installer(tmp_path, make_installer):
    """An installer whose covered region has one flipped byte, so the check fails."""
    exe = make_installer(tmp_path / "installer", INSTALLER_TOML)
    data = bytearray(exe.read_bytes())
    start = appended_data_start(data)
    covered = struct.unpack_from("<q", data, start + 12)[0]
    data[start + 20 + covered - 100] ^= 0x01  # inside the included file's bytes
    exe.write_bytes(bytes(data))
    return exe


def run_showing_damage(wine, driver_exe, exe, locale, extra_args=()):
    """Runs the installer quietly under `locale`; returns (result, driver output lines)."""
    env = dict(RUN_ENV, LC_ALL=locale)
    result, driver = run_closing_box(wine, driver_exe, CAPTION, exe, ["-q", *extra_args], env)
    assert driver.returncode == 0, "no message box appeared"
    return result, driver.stdout.splitlines()


def log_lines(win_temp):
    (log,) = sorted(win_temp.glob("qln_nlog_*"))
    return log.read_text(encoding="latin-1").splitlines()


@pytest.mark.parametrize(
    "locale, mapped, text",
    [
        ("en_US.UTF-8", "en_US", "damaged: default"),
        ("de_DE.UTF-8", "de_DE", "beschädigt: de"),
        ("de_AT.UTF-8", "de_AT", "beschädigt: de_AT"),  # the country table wins over "de"
        ("de_CH.UTF-8", "de_CH", "beschädigt: de"),
        ("fr_FR.UTF-8", "fr_FR", "endommagé: fr"),
        ("ja_JP.UTF-8", "ja_JP", "damaged: default"),
    ],
)
def test_user_locale_selects_the_language_table(
    wine, win_temp, click_ok_exe, damaged_installer, locale, mapped, text
):
    result, shown = run_showing_damage(wine, click_ok_exe, damaged_installer, locale)

    assert result.returncode == 1
    assert shown[0] == CAPTION  # missing in every table: the default text stays
    assert shown[1] == text
    lines = log_lines(win_temp)
    assert "language/country is " + mapped in lines
    assert "sun.locale.formatasdefault is true" in lines


@pytest.mark.parametrize(
    "args, flag",
    [
        (["-Dsun.locale.formatasdefault=false"], "false"),
        (["-Dsun.locale.formatasdefault=false", "-Dsun.locale.formatasdefault=true"], "true"),
        (["-Dsun.locale.formatasdefault=true", "-Dsun.locale.formatasdefault=no"], "false"),
    ],
    ids=["false", "false-then-true", "true-then-other"],
)
def test_format_locale_switch_is_logged_and_keeps_the_language(
    wine, win_temp, click_ok_exe, damaged_installer, args, flag
):
    # Under Wine the user-interface language follows the same locale as the user locale,
    # so the switch changes which identifier is read, not the outcome.
    result, shown = run_showing_damage(wine, click_ok_exe, damaged_installer, "de_AT.UTF-8", args)

    assert result.returncode == 1
    assert shown[1] == "beschädigt: de_AT"
    lines = log_lines(win_temp)
    assert "sun.locale.formatasdefault is " + flag in lines
    assert "language/country is de_AT" in lines
