"""Build, then sign: an installer signed with osslsigncode after building still starts,
checks its CRC and extracts its files, and the builder sees the signature behind the
block."""

import shutil
import subprocess

import pytest
from harness import NO_JAVA_ENVIRONMENT

TOML = """
app_name = "Signed"
launcher_kind = "i"
[[files]]
name = "lib\\\\app.jar"
content = "jar bytes"
"""


def test_installer_signed_after_building_starts_and_keeps_its_block(
    wine, win_temp, make_installer, builder_exe, stub_exe, tmp_path
):
    if not shutil.which("osslsigncode") or not shutil.which("openssl"):
        pytest.fail("osslsigncode and openssl are needed (scripts/setup.sh installs them)")
    unsigned = make_installer(tmp_path, TOML, name="setup-unsigned.exe")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-subj", "/CN=Test Signing", "-keyout", tmp_path / "test.key", "-out", tmp_path / "test.crt"],
        check=True, capture_output=True, timeout=120,
    )
    signed = tmp_path / "setup.exe"
    subprocess.run(
        ["osslsigncode", "sign", "-certs", tmp_path / "test.crt", "-key", tmp_path / "test.key",
         "-n", "Signed Setup", "-in", unsigned, "-out", signed],
        check=True, capture_output=True, timeout=120,
    )
    inspect = subprocess.run([builder_exe, "inspect", signed], capture_output=True, text=True, timeout=60)
    assert inspect.returncode == 0, inspect.stdout
    assert "CRC check: ok" in inspect.stdout
    assert "signature: Authenticode certificate table at offset" in inspect.stdout
    assert ", after the block" in inspect.stdout

    result = wine.run(signed, ["-q"], env=dict(NO_JAVA_ENVIRONMENT, QUILLON_LOG="yes"))
    assert result.returncode == 83, result.stdout + result.stderr  # checked, extracted, no Java
    (directory,) = [p for p in win_temp.iterdir() if p.is_dir() and "_dir" in p.name]
    assert (directory / "lib" / "app.jar").read_bytes() == b"jar bytes"

    # A stub signed before building is refused: its signature sits where the block belongs.
    stub_signed = tmp_path / "stub-signed.exe"
    subprocess.run(
        ["osslsigncode", "sign", "-certs", tmp_path / "test.crt", "-key", tmp_path / "test.key",
         "-in", stub_exe, "-out", stub_signed],
        check=True, capture_output=True, timeout=120,
    )
    (tmp_path / "installer.toml").write_text(TOML)
    build = subprocess.run(
        [builder_exe, "build", "--stub", stub_signed, "--config", tmp_path / "installer.toml",
         "--output", tmp_path / "out.exe"],
        capture_output=True, text=True, timeout=60,
    )
    assert build.returncode == 1
    assert "bytes after its last section" in build.stderr and "sign after building" in build.stderr
    assert not (tmp_path / "out.exe").exists()
