#!/usr/bin/env python3
"""62811cli.exe serve under Wine: the server of the Windows build started on
a free port of 127.0.0.1, on copies of the fixture images, its main path
talked through over the loopback, its save checked against 62811cli.exe
write (and the native 62811cli get, where the native tree is built), the
file it writes for the browser, and its stop by Ctrl+C (SIGINT, which Wine hands to the program as a console's
Ctrl+C) and by SIGTERM (which Wine does not hand on: it ends the process).

    serve_wine_tests.py FIXTURES WORKDIR NATIVE_CLI WINE_RUN CLI_EXE

Uses the Server of serve_tests.py through a launcher that runs CLI_EXE
under WINE_RUN; NATIVE_CLI may be missing (its check is then skipped).
"""
import glob
import ntpath
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest

import serve_tests
from serve_tests import Server, fresh_folder

NATIVE_CLI = WINE_RUN = None
# The Windows program ends its lines in CR LF.
serve_tests.START_LINE = re.compile(serve_tests.START_LINE.pattern.replace(r"\n$", r"\r\n$"))
EDITS = [("panel_width", "320"), ("panel_height", "200")]


def run_exe(*args):
    return subprocess.run([serve_tests.CLI, *args], capture_output=True, timeout=60,
                          cwd=serve_tests.WORK)


def wine_temp_folder():
    """The user's temp folder of the Wine prefix, as a Linux path."""
    shown = subprocess.run([WINE_RUN, "cmd", "/c", "echo", "%TEMP%"],
                           capture_output=True, timeout=60).stdout.decode().strip()
    return subprocess.run(["winepath", "-u", shown], capture_output=True,
                          timeout=60).stdout.decode().strip()


def listed(server):
    """The served images by their bare names (the Windows build names them
    with backslashes)."""
    status, doc = server.api("GET", "/api/images")
    assert status == 200, doc
    return {ntpath.basename(image["name"]): image["id"] for image in doc["images"]}


def stopped(server, sent):
    """Sends sent; the exit status (None when it did not end within 15 s,
    after which it is killed)."""
    server.proc.send_signal(sent)
    try:
        return server.proc.wait(15)
    except subprocess.TimeoutExpired:
        server.proc.kill()
        server.proc.wait(15)
        return None
    finally:
        server.proc.stdout.close()
        server.proc.stderr.close()


class WineServe(unittest.TestCase):
    def start(self, *args):
        server = Server(*args)

        def stop():
            if server.proc.poll() is None:
                stopped(server, signal.SIGINT)
        self.addCleanup(stop)
        return server

    def test_main_path_save_and_ctrl_c(self):
        folder = fresh_folder("main")
        twins = fresh_folder("twins")
        s = self.start(folder)
        # The token's visit sets the cookie and leaves the address bar.
        status, response, _ = s.request("GET", "/?token=" + s.token, cookie=False)
        self.assertEqual(status, 303)
        self.assertEqual(response.getheader("Location"), "/")
        parts = [part.strip() for part in response.getheader("Set-Cookie").split(";")]
        self.assertEqual(parts[0], s.cookie)
        self.assertIn("HttpOnly", parts)
        self.assertIn("SameSite=Strict", parts)
        status, response, data = s.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertTrue(response.getheader("Content-Type").startswith("text/html"))
        self.assertIn(b'<script src="/app.js"', data)
        # The images of the folder, each found in its read.
        ids = listed(s)
        self.assertEqual(sorted(ids), sorted(serve_tests.IMAGES))
        name = "hal-m68k.elf"
        status, doc = s.api("GET", "/api/image?id=" + ids[name])
        self.assertEqual(status, 200, doc)
        image = doc["image"]
        self.assertTrue(image["found"], image)
        self.assertEqual((image["format"], image["byte_order"]), ("raw", "big-endian"))
        self.assertEqual(image["size"], os.path.getsize(os.path.join(folder, name)))
        # One image opened, edited and saved: the file is what write makes.
        status, doc = s.api("POST", "/api/open", {"image": ids[name]})
        self.assertEqual(status, 200, doc)
        session = doc["session"]
        for key, value in EDITS:
            status, doc = s.api("POST", "/api/edit", {"session": session, "key": key,
                                                       "value": value})
            self.assertEqual((status, doc["outcome"]), (200, "taken"), doc)
        status, doc = s.api("POST", "/api/save", {"session": session})
        self.assertEqual(status, 200, doc)
        written = run_exe("write", "-i", os.path.join(twins, name),
                          *sum((["-s", "%s=%s" % edit] for edit in EDITS), []))
        self.assertEqual(written.returncode, 0, written.stderr)
        with open(os.path.join(folder, name), "rb") as a, open(os.path.join(twins, name), "rb") as b:
            saved = a.read()
            self.assertEqual(saved, b.read())
        with open(os.path.join(serve_tests.FIXTURES, name), "rb") as original:
            self.assertNotEqual(saved, original.read())
        if NATIVE_CLI:
            got = subprocess.run([NATIVE_CLI, "get", "-i", os.path.join(folder, name),
                                  "panel_width", "panel_height"], capture_output=True, timeout=60)
            self.assertEqual(got.returncode, 0, got.stderr)
            self.assertEqual(got.stdout.split(), [b"320", b"200"])
        # Refused: no cookie (the page and the API alike), a Host not this
        # machine's.
        for method, path, body in [("GET", "/", None), ("GET", "/api/images", None),
                                   ("POST", "/api/edit", {"session": session,
                                                          "key": "panel_width", "value": "640"})]:
            with self.subTest(path=path):
                status, _, _ = s.request(method, path, body, cookie=False)
                self.assertEqual(status, 401)
        for host in ["evil.example", "evil.example:%d" % s.port, "127.0.0.2:%d" % s.port]:
            with self.subTest(host=host):
                status, _, _ = s.request("GET", "/api/images", headers={"Host": host})
                self.assertEqual(status, 403)
        # The port is this server's alone: a second one on it does not start.
        second = run_exe("serve", "--no-browser", "--port", str(s.port), folder)
        self.assertEqual(second.returncode, 3, second.stderr)
        self.assertEqual(second.stdout, b"")
        # Ctrl+C stops it cleanly.
        self.assertEqual(stopped(s, signal.SIGINT), 0)
        with open(os.path.join(folder, name), "rb") as after:
            self.assertEqual(after.read(), saved)

    def test_redirect_file_for_the_browser(self):
        # Where there is a desktop, the browser is sent to the address
        # through a new file in the user's temp folder. A stand-in xdg-open
        # first on the PATH keeps Wine's browser from starting a real one.
        folder = fresh_folder("browser")
        stand_in = os.path.join(serve_tests.WORK, "bin")
        os.makedirs(stand_in, exist_ok=True)
        with open(os.path.join(stand_in, "xdg-open"), "w") as opener:
            opener.write("#!/bin/sh\nexit 0\n")
        os.chmod(os.path.join(stand_in, "xdg-open"), 0o755)
        temp = wine_temp_folder()
        self.assertTrue(os.path.isdir(temp), temp)
        pattern = os.path.join(temp, "62811cli-serve-*.html")
        before = set(glob.glob(pattern))
        env = dict(os.environ, PATH=stand_in + os.pathsep + os.environ["PATH"])
        proc = subprocess.Popen([serve_tests.CLI, "serve", folder], cwd=serve_tests.WORK, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        made = []
        try:
            ready, _, _ = select.select([proc.stdout], [], [], 10)
            self.assertTrue(ready, "no start line in 10 s")
            match = serve_tests.START_LINE.match(proc.stdout.readline().decode())
            self.assertTrue(match)
            url = "http://127.0.0.1:%s/?token=%s" % match.groups()
            deadline = time.monotonic() + 30
            while not made and time.monotonic() < deadline:
                made = sorted(set(glob.glob(pattern)) - before)
                time.sleep(0.2)
            self.assertEqual(len(made), 1, "one new redirect file")
            self.assertRegex(os.path.basename(made[0]), r"^62811cli-serve-[0-9a-f]{16}\.html$")
            with open(made[0]) as page:
                text = page.read()
            self.assertIn('content="0; url=%s"' % url, text)
            self.assertIn('<a href="%s">' % url, text)
            # Its access list lets nobody but its owner in: Wine gives the
            # file no bit for the group or the others.
            self.assertEqual(os.stat(made[0]).st_mode & 0o077, 0)
            proc.send_signal(signal.SIGINT)
            self.assertEqual(proc.wait(40), 0)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait(15)
            proc.stdout.close()
            proc.stderr.close()
            # Wine does not know the owner of an access list by the SID
            # "owner rights", so the program cannot remove it there.
            for name in made:
                if os.path.exists(name):
                    os.remove(name)

    def test_tokens_differ_and_sigterm_ends_it(self):
        folder = fresh_folder("term")
        first, second = self.start(folder), self.start(folder)
        self.assertNotEqual(first.token, second.token)
        self.assertNotEqual(first.port, second.port)
        for s in (first, second):
            self.assertEqual(s.request("GET", "/api/images")[0], 200)
        # Under Wine SIGTERM ends the process (its status is Wine's).
        self.assertEqual(stopped(first, signal.SIGINT), 0)
        self.assertIsNotNone(stopped(second, signal.SIGTERM))


if __name__ == "__main__":
    fixtures, work, native, WINE_RUN, exe = sys.argv[1:6]
    WINE_RUN = os.path.abspath(WINE_RUN)
    serve_tests.FIXTURES = os.path.abspath(fixtures)
    serve_tests.WORK = os.path.abspath(work)
    NATIVE_CLI = native if os.path.isfile(native) and os.access(native, os.X_OK) else None
    shutil.rmtree(serve_tests.WORK, ignore_errors=True)
    os.makedirs(serve_tests.WORK)
    # One program for Server to start: CLI_EXE under WINE_RUN, which execs
    # Wine, so that the process started is the Windows program itself.
    serve_tests.CLI = os.path.join(serve_tests.WORK, "62811cli-wine")
    with open(serve_tests.CLI, "w") as launcher:
        launcher.write('#!/bin/sh\nexec "%s" "%s" "$@"\n' % (WINE_RUN, os.path.abspath(exe)))
    os.chmod(serve_tests.CLI, 0o755)
    if NATIVE_CLI is None:
        print("serve_wine_tests: no native 62811cli at %s: its get check is skipped" % native)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[6:])
