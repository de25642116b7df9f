"""Download of a runtime archive over HTTP, against a server of the test's own on 127.0.0.1."""

import hashlib
import http.server
import re
import shutil
import tarfile
import socket
import ssl
import subprocess
import threading
import time

import pytest

import harness
from harness import winpath
from standin import make_java_home, read_record, record_env
from ui import (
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
    DriverError,
    screenshot,
)

TRYING_LINE = "No JRE found. Trying to download."
DOWNLOAD_FAILED = "Error downloading the Java(TM) Runtime Environment."
KEEP_LOG = {"QUILLON_LOG": "yes", "TARROW_LOG": None}

# 157 = 1: a quiet run without a runtime downloads one without asking.
UNATTENDED_TOML = """
[entries]
2001 = "i"
107 = "0"
150 = "%(url)s"
157 = "1"
"""

ARCHIVE = bytes(range(256)) * 200  # 51200 bytes: three full blocks and a part


class Replies(http.server.BaseHTTPRequestHandler):
    """Answers by path; every request path is recorded in server.requests."""

    def log_message(self, *args):
        pass

    def _head(self, status, length=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()

    def do_GET(self):
        self.server.requests.append(self.path)
        name = self.path.lstrip("/").split("?")[0]
        if name in self.server.files:
            self._head(200, len(self.server.files[name]))
            self.wfile.write(self.server.files[name])
        elif name == "jre.tar.gz":
            self._head(200, len(ARCHIVE))
            self.wfile.write(ARCHIVE)
        elif name == "slow.tar.gz":  # a second before the reply, then 4 s for the body
            time.sleep(1.0)
            self._head(200, len(ARCHIVE))
            for start in range(0, len(ARCHIVE), 2560):
                self.wfile.write(ARCHIVE[start : start + 2560])
                self.wfile.flush()
                time.sleep(0.2)
        elif name == "missing":
            body = b"<html>not here</html>"
            self._head(404, len(body))
            self.wfile.write(body)
        elif name == "broken":
            body = b"<html>server error</html>"
            self._head(500, len(body))
            self.wfile.write(body)
        elif name == "nolength":  # HTTP/1.0 without length: the end of the body is the close
            self._head(200)
            self.wfile.write(ARCHIVE)
        elif name == "short":  # announces more than it sends, then closes
            self._head(200, len(ARCHIVE))
            self.wfile.write(ARCHIVE[:20000])
            self.wfile.flush()
            self.close_connection = True
        elif name == "empty":
            self._head(200, 0)
        else:
            self._head(400, 0)


@pytest.fixture
def server():
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Replies)
    httpd.requests = []
    httpd.files = {}  # name -> bytes, served with status 200
    httpd.daemon_threads = True
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    httpd.url = "http://127.0.0.1:%d/" % httpd.server_address[1]
    yield httpd
    httpd.shutdown()
    httpd.server_close()


def closed_port_url():
    """A local URL whose port refuses connections."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    return "http://127.0.0.1:%d/jre.tar.gz" % port


def read_log(win_temp):
    (log,) = sorted(win_temp.glob("qln_nlog_*"))
    return log.read_text(encoding="latin-1").splitlines()


def leftover_archives(win_temp):
    return sorted(win_temp.rglob("jre.tar.gz"))


def run_unattended(wine, win_temp, make_installer, tmp_path, url, timeout=60):
    exe = make_installer(tmp_path / "installer", UNATTENDED_TOML % {"url": url})
    result = wine.run(exe, ["-q"], env=KEEP_LOG, timeout=timeout)
    return result, read_log(win_temp)


def assert_in_order(lines, *expected):
    position = -1
    for line in expected:
        assert line in lines[position + 1 :], (line, lines)
        position = lines.index(line, position + 1)


def test_unattended_download_saves_the_archive(wine, win_temp, make_installer, tmp_path, server):
    url = server.url + "jre.tar.gz"
    result, lines = run_unattended(wine, win_temp, make_installer, tmp_path, url)

    assert result.stdout.splitlines()[:1] == [TRYING_LINE]
    assert server.requests == ["/jre.tar.gz"]
    assert "Download location: " + url in lines
    assert any(line.startswith("file size: %d, handle " % len(ARCHIVE)) for line in lines), lines
    assert_in_order(lines, "Downloading JRE", "download successful", "Done")


def test_downloaded_runtime_is_extracted_and_started(
    wine, win_temp, make_installer, tmp_path, server
):
    home = make_java_home(tmp_path / "runtime", "1.8.0_40")
    archive = tmp_path / "runtime.tar.gz"
    with tarfile.open(archive, "w:gz") as tar:
        for entry in sorted(p.name for p in home.iterdir()):
            tar.add(home / entry, arcname=entry)
    server.files["runtime.tar.gz"] = archive.read_bytes()
    exe = make_installer(tmp_path / "installer",
                         UNATTENDED_TOML % {"url": server.url + "runtime.tar.gz"})
    record = tmp_path / "record.log"
    env = dict(KEEP_LOG, **harness.NO_JAVA_ENVIRONMENT, **record_env(record))

    result = wine.run(exe, ["-q"], env=env, timeout=90)

    lines = read_log(win_temp)
    assert result.returncode == 0, result.stdout + result.stderr + "\n".join(lines)
    assert_in_order(lines, "download successful", "Done", "untaring JRE was successful",
                    "Loading of JVM-DLL successful")
    assert read_record(record).created  # the stand-in JVM of the downloaded runtime


@pytest.mark.parametrize("matches", [True, False])
def test_archive_checked_against_the_expected_sha256(
    wine, win_temp, make_installer, tmp_path, server, matches
):
    digest = hashlib.sha256(ARCHIVE if matches else ARCHIVE[:-1]).hexdigest().upper()
    toml = UNATTENDED_TOML % {"url": server.url + "jre.tar.gz"} + '30001 = "%s"\n' % digest
    exe = make_installer(tmp_path / "installer", toml)

    result = wine.run(exe, ["-q"], env=KEEP_LOG, timeout=60)

    lines = read_log(win_temp)
    assert "SHA-256 of the download: " + hashlib.sha256(ARCHIVE).hexdigest() in lines
    mismatch = "ERROR: the download does not have the expected SHA-256 " + digest
    if matches:
        assert "download successful" in lines
        assert mismatch not in lines
    else:
        assert result.returncode == 1, result.stdout + result.stderr
        assert DOWNLOAD_FAILED in result.stderr
        assert_in_order(lines, mismatch, "incomplete download removed: jre.tar.gz")
        assert "download successful" not in lines
        assert leftover_archives(win_temp) == []


def test_wininet_beside_the_installer_is_never_loaded(
    wine, win_temp, make_installer, tmp_path, server, build_win32
):
    # A planted wininet.dll without the WinINet functions; Wine prefers its own copy unless
    # told to take a native one first, as Windows' search order would.
    exe = make_installer(tmp_path / "installer", UNATTENDED_TOML % {"url": server.url + "jre.tar.gz"})
    shutil.copy(build_win32 / "tests" / "standin" / "qlnstandinrt.dll", exe.parent / "wininet.dll")
    overrides = wine.env.get("WINEDLLOVERRIDES", "") + ";wininet=n,b"

    result = wine.run(exe, ["-q"], env=dict(KEEP_LOG, WINEDLLOVERRIDES=overrides))

    lines = read_log(win_temp)
    assert "ERROR: Could not load wininet functions" not in lines
    assert "download successful" in lines, result.stdout + result.stderr
    assert server.requests == ["/jre.tar.gz"]


@pytest.mark.parametrize(
    "path, status",
    [("missing", 404), ("broken", 500)],
)
def test_error_status_is_a_failed_download(
    wine, win_temp, make_installer, tmp_path, server, path, status
):
    result, lines = run_unattended(wine, win_temp, make_installer, tmp_path, server.url + path)

    assert result.returncode == 1, result.stdout + result.stderr
    assert DOWNLOAD_FAILED in result.stderr
    assert "ERROR: download refused: HTTP status %d" % status in lines
    assert "download successful" not in lines
    assert server.requests == ["/" + path]  # an error page is not asked for again
    assert leftover_archives(win_temp) == []


def test_refused_connection(wine, win_temp, make_installer, tmp_path):
    result, lines = run_unattended(wine, win_temp, make_installer, tmp_path, closed_port_url())

    assert result.returncode == 1, result.stdout + result.stderr
    assert DOWNLOAD_FAILED in result.stderr
    assert any(line.startswith("ERROR: InternetOpenUrl failed with error code ") for line in lines)
    assert leftover_archives(win_temp) == []


def test_reply_without_length_is_asked_for_20_times(
    wine, win_temp, make_installer, tmp_path, server
):
    result, lines = run_unattended(wine, win_temp, make_installer, tmp_path,
                                   server.url + "nolength", timeout=120)

    assert result.returncode == 1, result.stdout + result.stderr
    assert DOWNLOAD_FAILED in result.stderr
    tries = [line for line in lines if line.startswith("ERROR: HttpQueryInfo (try ")]
    assert [line.split(")")[0] for line in tries] == [
        "ERROR: HttpQueryInfo (try %d" % n for n in range(1, 21)
    ]
    assert_in_order(lines, tries[-1], "ERROR: Giving up")
    assert len(server.requests) == 21  # the first opening and one reopening per try
    assert leftover_archives(win_temp) == []


def test_connection_cut_early_fails_and_leaves_no_file(
    wine, win_temp, make_installer, tmp_path, server
):
    result, lines = run_unattended(wine, win_temp, make_installer, tmp_path, server.url + "short")

    assert result.returncode == 1, result.stdout + result.stderr
    assert DOWNLOAD_FAILED in result.stderr
    assert "ERROR: download ended after 20000 of %d bytes" % len(ARCHIVE) in lines
    assert_in_order(lines, "ERROR: download ended after 20000 of %d bytes" % len(ARCHIVE),
                    "incomplete download removed: jre.tar.gz")
    assert "download successful" not in lines
    assert leftover_archives(win_temp) == []


@pytest.fixture
def tls_server(wine, tmp_path):
    """The same replies over TLS with a fresh self-signed certificate for "localhost".

    Yields (server, trust) where trust(True/False) adds the certificate to, or removes it
    from, the current user's Root store of the session; it is removed again at the end.
    """
    from harness import compile_tool

    tool = compile_tool("trust_root", ["-lcrypt32"], tmp_path / "tools")
    if tool is None:
        pytest.skip("no mingw compiler for tools/trust_root.c")
    key, cert, der = (tmp_path / n for n in ("key.pem", "cert.pem", "cert.der"))
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
         "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost",
         "-keyout", str(key), "-out", str(cert)],
        stdin=subprocess.DEVNULL, capture_output=True, check=True)
    subprocess.run(["openssl", "x509", "-in", str(cert), "-outform", "der", "-out", str(der)],
                   stdin=subprocess.DEVNULL, capture_output=True, check=True)

    def trust(on):
        result = wine.run(tool, ["add" if on else "remove", winpath(der)])
        assert result.returncode == 0, result.stdout + result.stderr

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Replies)
    httpd.requests = []
    httpd.files = {}
    httpd.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(str(cert), str(key))
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    # WinINet under Wine checks only the certificate's DNS names, so the URL names the
    # host rather than the address.
    httpd.url = "https://localhost:%d/" % httpd.server_address[1]
    try:
        yield httpd, trust
    finally:
        trust(False)
        httpd.shutdown()
        httpd.server_close()


def test_https_download_from_a_trusted_server_and_refused_from_an_untrusted_one(
    wine, win_temp, make_installer, tmp_path, tls_server
):
    server, trust = tls_server
    url = server.url + "jre.tar.gz"
    exe = make_installer(tmp_path / "installer", UNATTENDED_TOML % {"url": url})

    trust(False)
    untrusted = wine.run(exe, ["-q"], env=KEEP_LOG, timeout=60)
    untrusted_lines = read_log(win_temp)
    for log in win_temp.glob("qln_nlog_*"):
        log.unlink()
    assert untrusted.returncode == 1, untrusted.stdout + untrusted.stderr
    assert DOWNLOAD_FAILED in untrusted.stderr
    # 12045: the certificate's issuer is not trusted.
    assert "ERROR: InternetOpenUrl failed with error code 12045" in untrusted_lines
    assert leftover_archives(win_temp) == []

    trust(True)
    wine.run(exe, ["-q"], env=KEEP_LOG, timeout=60)
    lines = read_log(win_temp)
    errors = [line for line in lines if line.startswith("ERROR")]
    assert any(line.startswith("file size: %d, handle " % len(ARCHIVE)) for line in lines), errors
    assert_in_order(lines, "download successful", "Done")
    assert server.requests == ["/jre.tar.gz"]


def test_empty_reply_is_downloaded_but_is_no_runtime(
    wine, win_temp, make_installer, tmp_path, server
):
    result, lines = run_unattended(wine, win_temp, make_installer, tmp_path, server.url + "empty")

    assert any(line.startswith("file size: 0, handle ") for line in lines), lines
    assert_in_order(lines, "download successful", "Done", "extracting JRE")
    assert DOWNLOAD_FAILED not in result.stderr
    # An empty archive is no runtime: the included-runtime path refuses it.
    assert result.returncode == 1, result.stdout + result.stderr
    assert "Loading of JVM-DLL successful" not in lines
    assert leftover_archives(win_temp) == []


# An interactive installer (107 = 1: errors in message boxes) that offers the download.
INTERACTIVE_TOML = """
[entries]
101 = "Demo App"
2001 = "i"
107 = "1"
150 = "%(url)s"
"""
DOWNLOADING = "Demo App is downloading the Java(TM) Runtime Environment. Please wait."
CONNECTING = "Initializing connection ..."
PROGRESS_LINE = re.compile(r"^\d+\.\d\d MB of 0\.05 MB \(\d+\.\d%\) at \d+\.\d kb/s$")


def finish(ui, run):
    """The run's result; an error box shown at its end is closed first."""
    while run.running():
        try:
            ui.click(OK_BUTTON, cls=DIALOG_CLASS, exe="setup.exe", control=MESSAGE_TEXT, timeout=3)
        except DriverError:
            pass
    return run.result()


def test_download_chosen_in_the_question_shows_progress(
    wine, win_temp, make_installer, tmp_path, server, ui, screenshot_dir
):
    exe = make_installer(tmp_path / "installer", INTERACTIVE_TOML % {"url": server.url + "slow.tar.gz"})
    run = Background(wine, exe, [], env=KEEP_LOG)

    ui.click(DOWNLOAD_BUTTON, cls=DIALOG_CLASS, exe="setup.exe", control=LOCATE_BUTTON, timeout=40)
    seen = []
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and run.running():
        dialog = ui.find(cls=PROGRESS_CLASS, exe="setup.exe", timeout=10)
        status = dialog.control(STATUS_LINE)
        seen.append((dialog.text(MAIN_TEXT), status.visible, status.text))
        if PROGRESS_LINE.match(status.text):
            screenshot(wine, dialog, screenshot_dir / "progress_dialog_download.png")
            break
    result = finish(ui, run)

    assert seen, "the progress dialog was never seen"
    main_texts = {main for main, _, _ in seen}
    assert main_texts == {DOWNLOADING}, seen
    status_texts = [text for _, visible, text in seen if visible]
    assert status_texts and status_texts[0] == CONNECTING, seen
    assert PROGRESS_LINE.match(status_texts[-1]), seen
    assert server.requests == ["/slow.tar.gz"]
    lines = read_log(win_temp)
    assert_in_order(lines, "Downloading JRE", "download successful", "Done")
    assert result.returncode in (0, 1)
