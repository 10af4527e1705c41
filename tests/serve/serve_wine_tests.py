#!/usr/bin/env python3
"""62811cli.exe serve under Wine: the server of the Windows build started on
a free port of 127.0.0.1, on copies of the fixture images, its main path
talked through over the loopback, its save checked against 62811cli.exe
write (and the native 62811cli get, where the native tree is built), and its
stop by Ctrl+C (SIGINT, which Wine hands to the program as a console's
Ctrl+C) and by SIGTERM (which Wine does not hand on: it ends the process).

    serve_wine_tests.py FIXTURES WORKDIR NATIVE_CLI WINE_RUN CLI_EXE

Uses the Server of serve_tests.py through a launcher that runs CLI_EXE
under WINE_RUN; NATIVE_CLI may be missing (its check is then skipped).
"""
import ntpath
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest

import serve_tests
from serve_tests import Server, fresh_folder

NATIVE_CLI = None
# The Windows program ends its lines in CR LF.
serve_tests.START_LINE = re.compile(serve_tests.START_LINE.pattern.replace(r"\n$", r"\r\n$"))
EDITS = [("panel_width", "320"), ("panel_height", "200")]


def run_exe(*args):
    return subprocess.run([serve_tests.CLI, *args], capture_output=True, timeout=60,
                          cwd=serve_tests.WORK)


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
    fixtures, work, native, wine_run, exe = sys.argv[1:6]
    serve_tests.FIXTURES = os.path.abspath(fixtures)
    serve_tests.WORK = os.path.abspath(work)
    NATIVE_CLI = native if os.path.isfile(native) and os.access(native, os.X_OK) else None
    shutil.rmtree(serve_tests.WORK, ignore_errors=True)
    os.makedirs(serve_tests.WORK)
    # One program for Server to start: CLI_EXE under WINE_RUN, which execs
    # Wine, so that the process started is the Windows program itself.
    serve_tests.CLI = os.path.join(serve_tests.WORK, "62811cli-wine")
    with open(serve_tests.CLI, "w") as launcher:
        launcher.write('#!/bin/sh\nexec "%s" "%s" "$@"\n' % (os.path.abspath(wine_run),
                                                           os.path.abspath(exe)))
    os.chmod(serve_tests.CLI, 0o755)
    if NATIVE_CLI is None:
        print("serve_wine_tests: no native 62811cli at %s: its get check is skipped" % native)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[6:])
