#!/usr/bin/env python3
"""62811cli serve as a browser and other programs meet it: the real server
started on a free port of 127.0.0.1, talked to with http.client and plain
sockets, stopped with SIGTERM.

    serve_tests.py CLI FIXTURES WORKDIR
"""
import http.client
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

CLI = FIXTURES = WORK = None
START_LINE = re.compile(r"^62811cli: serving http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32,}) "
                        r"\(Ctrl\+C stops\)\n$")
CHANGED = "The file was changed by another program since it was opened."
IMAGES = ["hal-m68k.elf", "hal-i686.exe", "hal-palm.prc", "hal-m68k.s9"]


class Server:
    """One 62811cli serve run: its port, token and cookie."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([CLI, "serve", "--no-browser", *args], cwd=WORK,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready, _, _ = select.select([self.proc.stdout], [], [], 10)
        if not ready:
            self.proc.kill()
            raise AssertionError("62811cli serve printed no start line in 10 s")
        line = self.proc.stdout.readline().decode()
        match = START_LINE.match(line)
        if not match:
            self.proc.kill()
            raise AssertionError("start line: %r" % line)
        self.port, self.token = int(match.group(1)), match.group(2)
        self.cookie = "qvd_token_%d=%s" % (self.port, self.token)
        self.host = "127.0.0.1:%d" % self.port
        self.origin = "http://" + self.host

    def request(self, method, path, body=None, headers=None, cookie=True, origin=True,
                json_body=True):
        """(status, headers, body bytes) of one request on a new connection."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            sent = {}
            if cookie:
                sent["Cookie"] = self.cookie
            if method == "POST" and origin:
                sent["Origin"] = self.origin
            if body is not None and not isinstance(body, (bytes, str)):
                body = json.dumps(body)
            if method == "POST" and json_body:
                sent["Content-Type"] = "application/json"
            sent.update(headers or {})
            skip_host = "Host" in sent
            connection.putrequest(method, path, skip_host=skip_host, skip_accept_encoding=True)
            if sent.get("Host") is None:
                sent.pop("Host", None)
            for name, value in sent.items():
                connection.putheader(name, value)
            data = body.encode() if isinstance(body, str) else body
            if data is not None:
                connection.putheader("Content-Length", str(len(data)))
            connection.endheaders(data)
            response = connection.getresponse()
            return response.status, response, response.read()
        finally:
            connection.close()

    def api(self, method, path, body=None):
        status, _, data = self.request(method, path, body)
        return status, json.loads(data)

    def stop(self):
        """SIGTERM; the exit status."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            status = self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise AssertionError("62811cli serve did not stop on SIGTERM within 10 s")
        self.proc.stdout.close()
        self.proc.stderr.close()
        return status

    def rss_kib(self):
        with open("/proc/%d/status" % self.proc.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0


def image_id(server, name):
    status, doc = server.api("GET", "/api/images")
    assert status == 200, doc
    for image in doc["images"]:
        if os.path.basename(image["name"]) == name:
            return image["id"]
    raise AssertionError("%s not listed" % name)


def fresh_folder(name, files=IMAGES):
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for file in files:
        shutil.copyfile(os.path.join(FIXTURES, file), os.path.join(folder, file))
    return folder


def run_cli(*args):
    return subprocess.run([CLI, *args], capture_output=True, timeout=60)


class ServeTest(unittest.TestCase):
    def start(self, *args):
        server = Server(*args)
        self.addCleanup(lambda: self.assertEqual(server.stop(), 0, "exit status after SIGTERM"))
        return server

    def assert_error(self, status, data, wanted):
        doc = json.loads(data)
        self.assertEqual(list(doc)[:2], ["format", "version"])
        self.assertEqual(doc["version"], 1)
        self.assertEqual(status, wanted, doc)
        self.assertIsInstance(doc["error"], str)
        self.assertNotIn("\n", doc["error"])
        self.assertTrue(doc["error"])


class Admission(ServeTest):
    """Who gets in, with what, and the headers every answer carries."""

    def setUp(self):
        self.folder = fresh_folder("admission")
        self.server = self.start(self.folder)

    def test_token_and_cookie(self):
        s = self.server
        wrong = "0" * len(s.token) if s.token[0] != "0" else "1" * len(s.token)
        # path, cookie header (None: none), wanted status
        cases = [
            ("/", None, 401), ("/api/images", None, 401), ("/api/config?session=x", None, 401),
            ("/?token=" + wrong, None, 403), ("/api/images?token=" + wrong, None, 403),
            ("/?token=" + s.token[:-1], None, 403), ("/?token=", None, 403),
            ("/", "qvd_token_%d=%s" % (s.port, wrong), 403),
            ("/api/images", "qvd_token_%d=%s" % (s.port, wrong), 403),
            ("/api/images", "qvd_token_%d=%s" % (s.port + 1, s.token), 401),
            ("/", s.cookie, 200), ("/api/images", "a=b; " + s.cookie + "; c=d", 200),
        ]
        for path, cookie, wanted in cases:
            with self.subTest(path=path, cookie=cookie):
                headers = {"Cookie": cookie} if cookie else {}
                status, response, data = s.request("GET", path, headers=headers, cookie=False)
                self.assertEqual(status, wanted)
                self.assertEqual(response.getheader("Content-Security-Policy"),
                                 "default-src 'self'")
                if wanted != 200:
                    self.assert_error(status, data, wanted)
        # POST alike: no cookie, a wrong one.
        for headers, wanted in [({}, 401), ({"Cookie": "qvd_token_%d=%s" % (s.port, wrong)}, 403)]:
            status, _, data = s.request("POST", "/api/open", {}, headers=headers, cookie=False)
            self.assert_error(status, data, wanted)

    def test_first_visit_sets_cookie_and_leaves_address(self):
        s = self.server
        status, response, _ = s.request("GET", "/?token=" + s.token, cookie=False)
        self.assertIn(status, (302, 303))
        self.assertEqual(response.getheader("Location"), "/")
        cookie = response.getheader("Set-Cookie")
        parts = [part.strip() for part in cookie.split(";")]
        self.assertEqual(parts[0], s.cookie)
        self.assertIn("HttpOnly", parts)
        self.assertIn("SameSite=Strict", parts)
        # The cookie alone opens the page, which holds nothing of the chip:
        # its texts and values come from the API.
        status, response, data = s.request("GET", "/", headers={"Cookie": parts[0]}, cookie=False)
        self.assertEqual(status, 200)
        self.assertTrue(response.getheader("Content-Type").startswith("text/html"))
        page = data.decode()
        self.assertIn('<script src="/app.js"', page)
        self.assertNotIn("<script>", page)
        self.assertNotIn(s.token, page)

    def test_host_header(self):
        s = self.server
        cases = [
            (s.host, 200), ("127.0.0.1", 200), ("localhost:%d" % s.port, 200),
            ("localhost:1", 200), ("LOCALHOST:%d" % (s.port + 7), 200), ("[::1]:%d" % s.port, 200),
            ("evil.example", 403), ("evil.example:%d" % s.port, 403),
            ("127.0.0.1.evil.example:%d" % s.port, 403), ("localhost.evil.example", 403),
            ("127.0.0.2:%d" % s.port, 403), ("", 403),
        ]
        for host, wanted in cases:
            with self.subTest(host=host):
                status, response, data = s.request("GET", "/api/images", headers={"Host": host})
                self.assertEqual(status, wanted)
                if wanted != 200:
                    self.assert_error(status, data, wanted)
        # No Host header at all.
        status, _, data = s.request("GET", "/api/images", headers={"Host": None})
        self.assertIn(status, (400, 403))
        self.assert_error(status, data, status)

    def test_posts_need_origin_and_json(self):
        s = self.server
        # headers added, whether a JSON Content-Type is sent, the body, wanted status
        cases = [
            ({}, True, {}, 200),
            ({"Origin": None}, True, {}, 403),
            ({"Origin": "http://evil.example"}, True, {}, 403),
            ({"Origin": "http://127.0.0.1:%d" % (s.port + 1)}, True, {}, 403),
            ({"Origin": "https://" + s.host}, True, {}, 403),
            ({"Origin": "null"}, True, {}, 403),
            ({"Host": "localhost:%d" % s.port, "Origin": "http://localhost:%d" % s.port}, True,
             {}, 200),
            ({"Host": "localhost:%d" % s.port}, True, {}, 403),  # Origin of another Host
            ({}, False, {}, 400),
            ({"Content-Type": "text/plain"}, False, "{}", 400),
            ({"Content-Type": "application/x-www-form-urlencoded"}, False, "a=b", 400),
            ({"Content-Type": "application/json; charset=utf-8"}, False, "{}", 200),
            ({}, True, "not json", 400), ({}, True, "[1, 2]", 400), ({}, True, "", 400),
        ]
        for headers, json_type, body, wanted in cases:
            with self.subTest(headers=headers, body=body):
                sent = {k: v for k, v in headers.items() if v is not None}
                status, _, data = s.request("POST", "/api/open", body, headers=sent,
                                            origin="Origin" not in headers, json_body=json_type)
                if wanted == 200:
                    self.assertEqual(status, 200, data)
                else:
                    self.assert_error(status, data, wanted)

    def test_body_limit(self):
        s = self.server
        # 64 KiB exactly is read; one byte more is refused from Content-Length alone.
        body = "{}" + " " * (64 * 1024 - 2)
        status, _, data = s.request("POST", "/api/open", body)
        self.assertEqual(status, 200, data[:200])
        with socket.create_connection(("127.0.0.1", s.port), timeout=10) as raw:
            raw.sendall(("POST /api/open HTTP/1.1\r\nHost: %s\r\nCookie: %s\r\nOrigin: %s\r\n"
                         "Content-Type: application/json\r\nContent-Length: %d\r\n\r\n"
                         % (s.host, s.cookie, s.origin, 64 * 1024 + 1)).encode())
            # No byte of the body is sent: the answer comes without it.
            answer = b""
            while b"\r\n\r\n" not in answer:
                piece = raw.recv(4096)
                if not piece:
                    break
                answer += piece
            self.assertTrue(answer.startswith(b"HTTP/1.1 413"), answer[:100])

    def test_images_named_by_listed_ids_only(self):
        s = self.server
        status, doc = s.api("GET", "/api/images")
        self.assertEqual(status, 200)
        ids = [image["id"] for image in doc["images"]]
        for bad in ["../hal-m68k.elf", "/etc/passwd", os.path.join(self.folder, "hal-m68k.elf"),
                    "hal-m68k.elf", "./hal-m68k.elf", "0", str(len(ids) + 1), "1/../1", "-1",
                    " 1", "%31", 1, True, ["1"], {"id": "1"}]:
            with self.subTest(image=bad):
                status, _, data = s.request("POST", "/api/open", {"image": bad})
                self.assertIn(status, (400, 404))
                self.assert_error(status, data, status)
        # Unknown sessions, on every path that takes one.
        status, opened = s.api("POST", "/api/open", {"image": ids[0]})
        self.assertEqual(status, 200)
        for method, path, body in [
                ("GET", "/api/config?session=nosuch", None),
                ("GET", "/api/config", None),
                ("GET", "/api/export?session=nosuch&kind=csv", None),
                ("POST", "/api/edit", {"session": "nosuch", "key": "panel_width", "value": 320}),
                ("POST", "/api/edit", {"session": opened["session"] + "0", "key": "panel_width",
                                       "value": 320}),
                ("POST", "/api/save", {"session": "nosuch"}),
                ("POST", "/api/save", {"session": 7})]:
            with self.subTest(path=path, body=body):
                status, _, data = s.request(method, path, body)
                self.assertIn(status, (400, 404))
                self.assert_error(status, data, status)

    def test_answers_are_json_documents_not_cached(self):
        s = self.server
        status, opened = s.api("POST", "/api/open", {"image": image_id(s, "hal-m68k.elf")})
        session = opened["session"]
        for method, path, body in [("GET", "/api/images", None),
                                   ("GET", "/api/config?session=" + session, None),
                                   ("POST", "/api/open", {}),
                                   ("GET", "/api/nothing", None),
                                   ("POST", "/api/edit", {"session": session, "key": "panel_height",
                                                          "value": "200"})]:
            with self.subTest(path=path):
                status, response, data = s.request(method, path, body)
                self.assertEqual(response.getheader("Cache-Control"), "no-store")
                self.assertEqual(response.getheader("Content-Security-Policy"),
                                 "default-src 'self'")
                doc = json.loads(data)
                self.assertEqual(list(doc)[:2], ["format", "version"])
                self.assertTrue(doc["format"].startswith("62811cli serve"))


class Configuration(ServeTest):
    """What the API reads, edits, saves and exports, against 62811cli's own verbs."""

    def test_images_list(self):
        folder = fresh_folder("listing")
        with open(os.path.join(folder, "notes.txt"), "w") as notes:
            notes.write("nothing of ours\n")
        open(os.path.join(folder, "empty.bin"), "w").close()
        os.makedirs(os.path.join(folder, "sub"))
        shutil.copyfile(os.path.join(FIXTURES, "hal-sh4.elf"), os.path.join(folder, "sub", "x.elf"))
        s = self.start(folder, os.path.join(FIXTURES, "hal-sh4.elf"),
                       os.path.join(FIXTURES, "hal-sh4-lower.hex"))
        status, doc = s.api("GET", "/api/images")
        self.assertEqual(status, 200)
        got = {os.path.basename(i["name"]): i for i in doc["images"]}
        # Not the subfolder's file, nothing outside the names given.
        self.assertEqual(sorted(got), sorted(IMAGES + ["notes.txt", "empty.bin", "hal-sh4.elf",
                                                       "hal-sh4-lower.hex"]))
        self.assertEqual(len(set(i["id"] for i in doc["images"])), len(doc["images"]))
        # The list names them at once; each one's details are read when asked.
        for item in doc["images"]:
            status, one = s.api("GET", "/api/image?id=" + item["id"])
            self.assertEqual(status, 200, one)
            self.assertEqual(one["image"]["name"], item["name"])
            got[os.path.basename(item["name"])] = one["image"]
        for bad in ["0", "99", "1/../2", ""]:
            status, _ = s.api("GET", "/api/image?id=" + bad)
            self.assertEqual(status, 404)
        wanted = {"hal-m68k.elf": ("raw", "big-endian"), "hal-i686.exe": ("raw", "little-endian"),
                  "hal-sh4-lower.hex": ("Intel HEX", "little-endian"),
                  "hal-palm.prc": ("PRC", "big-endian"), "hal-m68k.s9": ("S-record", "big-endian"),
                  "hal-sh4.elf": ("raw", "little-endian")}
        for name, (format_, order) in wanted.items():
            with self.subTest(name=name):
                self.assertTrue(got[name]["found"])
                self.assertEqual(got[name]["format"], format_)
                self.assertEqual(got[name]["byte_order"], order)
                self.assertEqual(got[name]["size"], os.path.getsize(os.path.join(FIXTURES, name)))
        self.assertFalse(got["notes.txt"]["found"])
        self.assertEqual(got["notes.txt"]["reason"],
                         "The file does not contain any configuration data.")
        self.assertEqual(got["empty.bin"]["reason"], "The specified file has a length of zero.")
        # Opening one of them is refused with the program's warning and the
        # reason's key, which a page decides by.
        for name, key, text in [
                ("notes.txt", "no_config_data", "The file does not contain any configuration data."),
                ("empty.bin", "zero_length", "The specified file has a length of zero.")]:
            with self.subTest(open=name):
                status, _, data = s.request("POST", "/api/open", {"image": got[name]["id"]})
                self.assert_error(status, data, 422)
                doc = json.loads(data)
                self.assertEqual(doc["reason"], key)
                self.assertEqual(doc["error"], 'File "%s" could not be opened because: %s'
                                 % (got[name]["name"], text))

    def test_links_out_of_a_folder_are_not_served(self):
        folder = fresh_folder("links")
        outside = fresh_folder("links-outside", ["hal-sh4.elf"])
        os.symlink(os.path.join(outside, "hal-sh4.elf"), os.path.join(folder, "out.elf"))
        os.symlink("../links-outside/hal-sh4.elf", os.path.join(folder, "out-relative.elf"))
        os.symlink("hal-m68k.elf", os.path.join(folder, "in.elf"))
        os.symlink(os.path.join(folder, "missing.elf"), os.path.join(folder, "dangling.elf"))
        s = self.start(folder)
        status, doc = s.api("GET", "/api/images")
        self.assertEqual(status, 200)
        self.assertEqual(sorted(os.path.basename(i["name"]) for i in doc["images"]),
                         sorted(IMAGES + ["in.elf"]))

    def test_config_matches_list_and_show(self):
        folder = fresh_folder("config")
        s = self.start(folder)
        path = os.path.join(folder, "hal-palm.prc")
        status, doc = s.api("POST", "/api/open", {"image": image_id(s, "hal-palm.prc")})
        self.assertEqual(status, 200)
        listed = json.loads(run_cli("list", "-i", path, "--json").stdout)
        shown = json.loads(run_cli("show", "-i", path, "--json").stdout)
        self.assertEqual([(x["key"], x["id"], x["value"], x["text"], x["unit"])
                          for x in doc["settings"]],
                         [(x["key"], x["id"], x["value"], x["text"], x["unit"])
                          for x in listed["settings"]])
        self.assertEqual(doc["registers"], [r["value"] for r in shown["registers"]])
        self.assertEqual(len(doc["registers"]), 32)
        self.assertEqual(doc["checks"], shown["checks"])
        # The starting configuration, without an image.
        status, start = s.api("POST", "/api/open", {})
        self.assertEqual(status, 200)
        started = json.loads(run_cli("list", "--json").stdout)
        self.assertEqual([x["value"] for x in start["settings"]],
                         [x["value"] for x in started["settings"]])
        self.assertIsNone(start["image"])

    def test_edits_as_s_takes_them(self):
        s = self.start(fresh_folder("edits"))
        status, doc = s.api("POST", "/api/open", {"image": image_id(s, "hal-m68k.elf")})
        session = doc["session"]
        # key, value sent, outcome, the value stored after it (None: as it was)
        cases = [
            ("panel_height", 200, "taken", 200),
            ("panel_height", "0x64", "taken", 100),
            ("panel_height", 5000, "refused", None),
            ("panel_height", "tall", "refused", None),
            ("tft_stn", "TFT/Q-MIM", "taken", 1),
            ("panel_width", 642, "adjusted", 648),  # TFT: up to a multiple of 8
            ("fpline_start", 500, "adjusted", 264),  # to the nearest bound
            ("35", 300, "taken", 300),
        ]
        for key, value, outcome, stored in cases:
            with self.subTest(key=key, value=value):
                before = {x["key"]: x["value"] for x in doc["settings"]}
                status, doc = s.api("POST", "/api/edit",
                                    {"session": session, "key": key, "value": value})
                self.assertEqual(status, 200, doc)
                self.assertEqual(doc["outcome"], outcome)
                after = {x["key"]: x["value"] for x in doc["settings"]}
                name = doc["key"]
                self.assertEqual(after[name], before[name] if stored is None else stored)
                if outcome == "taken":
                    self.assertEqual(doc["note"], "")
                else:
                    self.assertTrue(doc["note"])
                    self.assertNotIn("\n", doc["note"])
        for key, value in [("no_such_key", 1), ("controller", 5), ("panel_height", -1),
                           ("panel_height", None), (34, 320)]:
            with self.subTest(key=key, value=value):
                status, _, data = s.request("POST", "/api/edit",
                                            {"session": session, "key": key, "value": value})
                self.assert_error(status, data, 400)

    def test_save_is_write_and_export_is_export(self):
        folder = fresh_folder("save")
        twins = fresh_folder("save-cli")
        s = self.start(folder)
        edits = [("panel_width", "642"), ("panel_height", "200"), ("color_mono", "color"),
                 ("lcd_power_on_delay", "20")]
        for name in IMAGES:
            with self.subTest(image=name):
                status, doc = s.api("POST", "/api/open", {"image": image_id(s, name)})
                session = doc["session"]
                for key, value in edits:
                    status, doc = s.api("POST", "/api/edit",
                                        {"session": session, "key": key, "value": value})
                    self.assertEqual(status, 200)
                for kind, query, args in [("csv", "", []), ("chip", "&eol=lf", ["--eol", "lf"]),
                                          ("wince", "&mode=7", ["--mode", "7"]),
                                          ("html", "&eol=crlf", [])]:
                    status, response, data = s.request(
                        "GET", "/api/export?session=%s&kind=%s%s" % (session, kind, query))
                    self.assertEqual(status, 200)
                    cli = run_cli("export", kind, "-i", os.path.join(twins, name),
                                  *sum((["-s", "%s=%s" % e] for e in edits), []), *args, "-o", "-")
                    self.assertEqual(cli.returncode, 0, cli.stderr)
                    self.assertEqual(data, cli.stdout, kind)
                    self.assertIn("attachment", response.getheader("Content-Disposition"))
                status, doc = s.api("POST", "/api/save", {"session": session})
                self.assertEqual(status, 200, doc)
                cli = run_cli("write", "-i", os.path.join(twins, name),
                              *sum((["-s", "%s=%s" % e] for e in edits), []))
                self.assertEqual(cli.returncode, 0, cli.stderr)
                with open(os.path.join(folder, name), "rb") as a, \
                        open(os.path.join(twins, name), "rb") as b:
                    saved, written = a.read(), b.read()
                with open(os.path.join(FIXTURES, name), "rb") as original:
                    self.assertNotEqual(saved, original.read())
                self.assertEqual(saved, written)
                # Saved again from the same session: the server's own save is no conflict.
                status, doc = s.api("POST", "/api/save", {"session": session})
                self.assertEqual(status, 200, doc)
        for query in ["kind=pdf", "kind=csv&eol=cr", "kind=wince&mode=1001", "kind=wince&mode=x"]:
            with self.subTest(query=query):
                status, _, data = s.request("GET", "/api/export?session=%s&%s" % (session, query))
                self.assert_error(status, data, 400)

    def test_conflict_after_change_on_disk(self):
        folder = fresh_folder("conflict")
        s = self.start(folder)
        path = os.path.join(folder, "hal-m68k.elf")
        # how another program changes the file
        def same_size(p):
            with open(p, "r+b") as f:
                f.seek(0)
                first = f.read(1)
                f.seek(0)
                f.write(bytes([first[0] ^ 1]))
        def longer(p):
            with open(p, "ab") as f:
                f.write(b"\0")
        def touched(p):
            st = os.stat(p)
            os.utime(p, ns=(st.st_atime_ns, st.st_mtime_ns + 1000000))
        def replaced(p):
            shutil.copyfile(p, p + ".new")
            os.replace(p + ".new", p)
            st = os.stat(path)
        for change in [same_size, longer, touched, replaced]:
            with self.subTest(change=change.__name__):
                shutil.copyfile(os.path.join(FIXTURES, "hal-m68k.elf"), path)
                status, doc = s.api("POST", "/api/open", {"image": image_id(s, "hal-m68k.elf")})
                session = doc["session"]
                s.api("POST", "/api/edit", {"session": session, "key": "panel_height", "value": 99})
                stat = os.stat(path)
                change(path)
                with open(path, "rb") as f:
                    theirs = f.read()
                status, _, data = s.request("POST", "/api/save", {"session": session})
                self.assert_error(status, data, 409)
                self.assertEqual(json.loads(data)["error"], CHANGED)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), theirs)

    def test_read_only_refuses_saves(self):
        folder = fresh_folder("readonly")
        s = self.start(folder, "--read-only")
        path = os.path.join(folder, "hal-palm.prc")
        before = os.stat(path)
        status, doc = s.api("POST", "/api/open", {"image": image_id(s, "hal-palm.prc")})
        session = doc["session"]
        status, doc = s.api("POST", "/api/edit", {"session": session, "key": "panel_height",
                                                  "value": 100})
        self.assertEqual(status, 200)
        for call, extra in [("/api/save", {}), ("/api/save-as", {"name": "copy.prc"}),
                            ("/api/configure", {"images": [image_id(s, "hal-palm.prc")]})]:
            status, _, data = s.request("POST", call, dict(extra, session=session))
            self.assert_error(status, data, 403)
        self.assertFalse(os.path.exists(os.path.join(folder, "copy.prc")))
        after = os.stat(path)
        self.assertEqual((before.st_size, before.st_mtime_ns), (after.st_size, after.st_mtime_ns))
        with open(path, "rb") as a, open(os.path.join(FIXTURES, "hal-palm.prc"), "rb") as b:
            self.assertEqual(a.read(), b.read())


class PageCalls(ServeTest):
    """The calls the page makes besides open, edit, save and export."""

    def open(self, s, name):
        status, doc = s.api("POST", "/api/open", {"image": image_id(s, name)})
        self.assertEqual(status, 200, doc)
        return doc

    def setting(self, doc, key):
        return next(row for row in doc["settings"] if row["key"] == key)

    def test_pages_and_what_they_show(self):
        s = self.start(fresh_folder("pages"))
        status, pages = s.api("GET", "/api/pages")
        self.assertEqual(status, 200)
        self.assertEqual([p["caption"] for p in pages["pages"]],
                         ["General", "Preferences", "Clocks", "Panel", "Panel Power", "Registers"])
        general = pages["pages"][0]
        self.assertEqual(general["labels"][2], {"kind": "button", "control": 1201,
                                                "text": "Orvel KMT62811R10A/R10B"})
        self.assertEqual([k["name"] for k in pages["export_kinds"]],
                         ["appcfg", "chip", "wince", "generic", "csv", "html"])
        fields = {f["key"]: f for p in pages["pages"] for f in p["fields"]}
        self.assertEqual(fields["clki_frequency"]["form"], "megahertz")
        self.assertEqual(fields["display_buffer_address"]["form"], "hex")

        doc = self.open(s, "hal-m68k.elf")
        session = doc["session"]
        # A field's text read as the page reads it: MHz with three places.
        clki = str(fields["clki_frequency"]["control"])
        status, doc = s.api("POST", "/api/edit", {"session": session, "key": "clki_frequency",
                                                  "value": "8.000", "control": int(clki)})
        self.assertEqual(status, 200, doc)
        self.assertEqual(self.setting(doc, "clki_frequency")["value"], 8000000)
        self.assertEqual(doc["view"]["fields"][clki], "8.000")
        for control, value in [(int(clki) + 1000, "8"), ("1", "8")]:
            status, _, data = s.request("POST", "/api/edit", {
                "session": session, "key": "clki_frequency", "value": value, "control": control})
            self.assert_error(status, data, 400)
        # The platforms set both addresses; a typed buffer address is the
        # user-defined platform's, with the register block above it.
        status, doc = s.api("POST", "/api/platform", {"session": session, "control": 1201})
        self.assertEqual(status, 200, doc)
        self.assertEqual(self.setting(doc, "display_buffer_address")["value"], 0x000D0000)
        self.assertEqual(self.setting(doc, "register_address")["value"], 0x000DFFE0)
        self.assertEqual(doc["view"]["platform"], 1201)
        self.assertIn(fields["display_buffer_address"]["control"], doc["view"]["disabled"])
        status, doc = s.api("POST", "/api/platform", {"session": session, "control": 1203})
        status, doc = s.api("POST", "/api/edit", {
            "session": session, "key": "display_buffer_address", "value": "00200000",
            "control": fields["display_buffer_address"]["control"]})
        self.assertEqual(self.setting(doc, "register_address")["value"], 0x0020FFE0)
        self.assertEqual(doc["view"]["platform"], 1203)
        for control in [1300, 2 ** 32 + 1201, -1, 1201.5, "1201"]:
            status, _, data = s.request("POST", "/api/platform",
                                        {"session": session, "control": control})
            self.assert_error(status, data, 400)
        status, _, data = s.request("POST", "/api/edit", {
            "session": session, "key": "clki_frequency", "value": "8",
            "control": 2 ** 32 + int(clki)})
        self.assert_error(status, data, 400)

    def test_registers_panels_and_text_configurations(self):
        folder = fresh_folder("page-calls")
        s = self.start(folder)
        session = self.open(s, "hal-m68k.s9")["session"]
        # The Modify Register dialog: the field's text in its base; the
        # register keeps the low 8 bits; the row is marked as set by hand.
        status, doc = s.api("POST", "/api/register", {"session": session, "register": 1,
                                                      "text": "00000184", "hex": True})
        self.assertEqual(status, 200, doc)
        self.assertEqual(doc["registers"][1], 0x84)
        row = doc["view"]["register_rows"][1]
        self.assertEqual((row["reg"], row["hex"], row["binary"]), ("01h *", "84h", "10000100b"))
        self.assertEqual(row["editor_title"], "Modify register 0001h")
        self.assertIn("[ * ]  You modified this register manually.", row["tip"])
        status, doc = s.api("POST", "/api/register", {"session": session, "register": 2,
                                                      "text": "33", "hex": False})
        self.assertEqual(doc["registers"][2], 33)
        self.assertFalse(doc["view"]["register_editor_hex"])
        self.assertEqual(doc["view"]["register_rows"][2]["editor_text"], "33")
        for body in [{"register": 32, "text": "1"}, {"register": 1, "text": "123456789"},
                     {"register": 1, "text": "12345678901", "hex": False},
                     {"register": -1, "text": "1"}, {"register": 1, "text": "x"},
                     {"register": 1, "text": 5}, {"register": 1, "text": "1", "hex": "yes"}]:
            status, _, data = s.request("POST", "/api/register", dict(body, session=session))
            self.assert_error(status, data, 400)
        self.assertEqual(json.loads(s.request("POST", "/api/register", {
            "session": session, "register": 1, "text": "G"})[2])["error"],
            "ERROR:Invalid value entered!")
        # Another tab's change overwrites a row set by hand: the next visit
        # of the Registers page marks it and counts it.
        s.api("POST", "/api/edit", {"session": session, "key": "color_mono", "value": "1"})
        status, doc = s.api("POST", "/api/visit", {"session": session, "page": 5})
        self.assertEqual(status, 200, doc)
        self.assertEqual(doc["note"], "1 (out of 2) manually modified registers have been "
                                      "overwritten by other tabs.")
        self.assertEqual(doc["view"]["register_rows"][1]["reg"], "01h !")
        self.assertIn("[ ! ]  You had previously modified this register manually to\n"
                      "  00000184h,", doc["view"]["register_rows"][1]["tip"])
        status, _, data = s.request("POST", "/api/visit", {"session": session, "page": 6})
        self.assert_error(status, data, 400)

        status, panels = s.api("GET", "/api/panels")
        self.assertTrue(panels["loaded"])
        self.assertEqual(panels["items"][-1], "Custom panel")
        status, doc = s.api("POST", "/api/panel", {"session": session, "item": 0})
        self.assertEqual(status, 200, doc)
        status, _, data = s.request("POST", "/api/panel", {"session": session, "item": 10000})
        self.assert_error(status, data, 400)

        # The text configuration is save-config's; applied back it changes nothing.
        status, response, text = s.request("GET", "/api/config-text?session=" + session)
        self.assertEqual(status, 200)
        self.assertIn("attachment", response.getheader("Content-Disposition"))
        before = s.api("GET", "/api/config?session=" + session)[1]["registers"]
        status, doc = s.api("POST", "/api/config-text", {"session": session, "text": text.decode()})
        self.assertEqual(status, 200, doc)
        self.assertEqual(doc["registers"], before)
        status, _, data = s.request("POST", "/api/config-text",
                                    {"session": session, "text": "not a configuration\n"})
        self.assert_error(status, data, 422)
        self.assertEqual(s.api("GET", "/api/config?session=" + session)[1]["registers"], before)
        # A text over 1 MiB is refused; a body over the limit from its length.
        status, _, data = s.request("POST", "/api/config-text",
                                    {"session": session, "text": "#" * (1024 * 1024 + 1)})
        self.assert_error(status, data, 413)
        with socket.create_connection(("127.0.0.1", s.port), timeout=10) as raw:
            raw.sendall(("POST /api/config-text HTTP/1.1\r\nHost: %s\r\nCookie: %s\r\n"
                         "Origin: %s\r\nContent-Type: application/json\r\n"
                         "Content-Length: %d\r\n\r\n{" % (s.host, s.cookie, s.origin,
                                                          3 * 1024 * 1024)).encode())
            self.assertTrue(raw.recv(4096).startswith(b"HTTP/1.1 413 "))

        # The difference: against the file on disk, the edits since opening.
        status, doc = s.api("POST", "/api/diff", {"session": session, "against": "disk"})
        self.assertEqual(status, 200, doc)
        self.assertIn("panel_width", [row["key"] for row in doc["differences"]])
        other = image_id(s, "hal-i686.exe")
        status, doc = s.api("POST", "/api/diff", {"session": session, "against": other})
        self.assertEqual(status, 200, doc)
        status, doc = s.api("POST", "/api/diff", {"session": session,
                                                  "against": {"text": text.decode()}})
        self.assertNotIn("panel_width", [row["key"] for row in doc["differences"]])
        status, _, data = s.request("POST", "/api/diff", {"session": session, "against": "../x"})
        self.assert_error(status, data, 400)

    def test_save_as_takes_bare_new_names(self):
        folder = fresh_folder("save-as")
        s = self.start(folder)
        session = self.open(s, "hal-m68k.elf")["session"]
        s.api("POST", "/api/edit", {"session": session, "key": "panel_width", "value": "320"})
        with open(os.path.join(folder, "hal-m68k.elf"), "rb") as original:
            kept = original.read()
        for name in ["", ".hidden", "../out.elf", "sub/out.elf", "/tmp/out.elf", "a\\b", "x" * 256]:
            with self.subTest(name=name):
                status, _, data = s.request("POST", "/api/save-as",
                                            {"session": session, "name": name})
                self.assert_error(status, data, 400)
        status, _, data = s.request("POST", "/api/save-as",
                                    {"session": session, "name": "hal-i686.exe"})
        self.assert_error(status, data, 409)
        status, doc = s.api("POST", "/api/save-as", {"session": session, "name": "copy.elf"})
        self.assertEqual(status, 200, doc)
        self.assertEqual(run_cli("get", "-i", os.path.join(folder, "copy.elf"),
                                 "panel_width").stdout.strip(), b"320")
        with open(os.path.join(folder, "hal-m68k.elf"), "rb") as original:
            self.assertEqual(original.read(), kept)
        status, doc = s.api("GET", "/api/image?id=" + doc["image"])
        self.assertEqual(os.path.basename(doc["image"]["name"]), "copy.elf")
        self.assertEqual(sorted(os.listdir(folder)), sorted(IMAGES + ["copy.elf"]))

    def test_save_as_never_writes_through_a_link(self):
        folder = fresh_folder("save-as-link")
        outside = fresh_folder("save-as-outside", ["hal-m68k.elf"])
        os.symlink(os.path.join(outside, "hal-m68k.elf"), os.path.join(folder, "link.elf"))
        s = self.start(*[os.path.join(folder, name) for name in IMAGES])
        session = self.open(s, "hal-m68k.elf")["session"]
        s.api("POST", "/api/edit", {"session": session, "key": "panel_width", "value": "320"})
        for replace in [False, True]:
            with self.subTest(replace=replace):
                status, _, data = s.request("POST", "/api/save-as", {
                    "session": session, "name": "link.elf", "replace": replace})
                self.assert_error(status, data, 409)
        self.assertTrue(os.path.islink(os.path.join(folder, "link.elf")))
        with open(os.path.join(outside, "hal-m68k.elf"), "rb") as kept, \
                open(os.path.join(FIXTURES, "hal-m68k.elf"), "rb") as original:
            self.assertEqual(kept.read(), original.read())

    def test_values_of_the_wrong_type_refused(self):
        s = self.start(fresh_folder("wrong-types"))
        session = self.open(s, "hal-m68k.elf")["session"]
        # path, body: each a value of a type the path does not take
        cases = [
            ("/api/save-as", {"name": "hal-i686.exe", "replace": 1}),
            ("/api/save-as", {"name": "hal-i686.exe", "replace": "yes"}),
            ("/api/config-text", {"text": "", "name": 5}),
            ("/api/config-text", {"text": "", "name": ["x.cfg"]}),
            ("/api/diff", {"against": {"text": "", "name": {}}}),
        ]
        for path, body in cases:
            with self.subTest(path=path, body=body):
                status, _, data = s.request("POST", path, dict(body, session=session))
                self.assert_error(status, data, 400)
        self.assertEqual(sorted(os.listdir(os.path.join(WORK, "wrong-types"))), sorted(IMAGES))


    def test_panel_page_rules(self):
        s = self.start(fresh_folder("panel-rules"))
        session = self.open(s, "hal-m68k.elf")["session"]

        def click(control, key, value):
            status, doc = s.api("POST", "/api/edit", {"session": session, "key": key,
                                                      "value": value, "control": control})
            self.assertEqual(status, 200, doc)
            return doc

        # A passive mono panel: Frame Repeat applies; left on, it is kept
        # while a TFT panel takes it off, and comes back with the passive one.
        doc = click(1506, "color_mono", 0)
        doc = click(1532, "frame_repeat", 1)
        self.assertEqual(self.setting(doc, "frame_repeat")["value"], 1)
        doc = click(1502, "tft_stn", 1)
        self.assertEqual(self.setting(doc, "frame_repeat")["value"], 0)
        # TFT: both polarities low, the passive-only buttons take no entry, the
        # start positions do.
        self.assertEqual(self.setting(doc, "fpline_polarity")["value"], 0)
        self.assertEqual(self.setting(doc, "fpframe_polarity")["value"], 0)
        for control in [1506, 1507, 1508, 1509, 1531, 1532, 1503]:
            self.assertIn(control, doc["view"]["disabled"])
        for control in [1522, 1525]:
            self.assertNotIn(control, doc["view"]["disabled"])
        self.assertEqual(doc["view"]["captions"]["1504"], "9-bit")
        doc = click(1501, "tft_stn", 0)
        self.assertEqual(self.setting(doc, "frame_repeat")["value"], 1)
        self.assertEqual(self.setting(doc, "fpline_polarity")["value"], 1)
        self.assertIn(1522, doc["view"]["disabled"])
        self.assertEqual(doc["view"]["captions"]["1504"], "4-bit")
        # Mask FPSHIFT applies to a passive mono panel only.
        doc = click(1531, "mask_fpshift", 1)
        doc = click(1507, "color_mono", 1)
        self.assertEqual(self.setting(doc, "mask_fpshift")["value"], 0)
        self.assertIn(1531, doc["view"]["disabled"])
        # -s keeps to the setting alone: no polarity follows.
        status, doc = s.api("POST", "/api/edit", {"session": session, "key": "tft_stn",
                                                  "value": 1})
        self.assertEqual(self.setting(doc, "fpline_polarity")["value"], 1)
        # The pixel rows step by 8.
        self.assertEqual(doc["view"]["bounds"]["1516"]["step"], 8)
        self.assertEqual(doc["view"]["bounds"]["1519"]["step"], 1)

    def test_timing_pictures_are_the_timing_verbs(self):
        folder = fresh_folder("pictures")
        s = self.start(folder)
        session = self.open(s, "hal-m68k.s9")["session"]
        s.api("POST", "/api/edit", {"session": session, "key": "panel_width", "value": "640"})
        status, response, data = s.request("GET", "/api/timing.svg?session=%s&part=all" % session)
        self.assertEqual(status, 200)
        self.assertEqual(response.getheader("Content-Type"), "image/svg+xml")
        cli = run_cli("timing", "-i", os.path.join(folder, "hal-m68k.s9"), "-s", "panel_width=640")
        self.assertEqual(cli.returncode, 0, cli.stderr)
        self.assertEqual(data, cli.stdout)
        for part in ["horizontal", "vertical", "memory"]:
            status, response, data = s.request(
                "GET", "/api/timing.svg?session=%s&part=%s" % (session, part))
            self.assertEqual(status, 200)
            self.assertIn(b"<svg", data)
        status, _, data = s.request("GET", "/api/timing.svg?session=%s&part=x" % session)
        self.assert_error(status, data, 400)

    def test_configure_multiple_is_configure(self):
        folder = fresh_folder("configure-page")
        twins = fresh_folder("configure-cli")
        s = self.start(folder)
        session = self.open(s, "hal-m68k.elf")["session"]
        targets = ["hal-i686.exe", "hal-m68k.s9", "hal-palm.prc"]
        status, doc = s.api("POST", "/api/configure", {
            "session": session, "images": [image_id(s, name) for name in targets],
            "preserve": True})
        self.assertEqual(status, 200, doc)
        self.assertEqual([r["configured"] for r in doc["results"]], [True, True, True])
        self.assertTrue(doc["summary"].startswith("Summary of configured files:\n\nOK\t"))
        cli = run_cli("configure", "-i", os.path.join(twins, "hal-m68k.elf"),
                      "--preserve-addresses", *[os.path.join(twins, name) for name in targets])
        self.assertEqual(cli.returncode, 0, cli.stderr)
        for name in targets:
            with open(os.path.join(folder, name), "rb") as a, \
                    open(os.path.join(twins, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        for body, wanted in [({"images": []}, 400), ({"images": ["99"]}, 404),
                             ({"images": "1"}, 400), ({"images": ["1"], "preserve": 1}, 400)]:
            status, _, data = s.request("POST", "/api/configure", dict(body, session=session))
            self.assert_error(status, data, wanted)
        self.assertEqual(json.loads(s.request("POST", "/api/configure", {
            "session": session, "images": []})[2])["error"], "ERROR: No files selected!")


class Robustness(ServeTest):
    """Bad clients, slow clients and many clients."""

    def setUp(self):
        self.server = self.start(fresh_folder("robust"))

    def still_serves(self):
        status, _, _ = self.server.request("GET", "/api/images")
        self.assertEqual(status, 200)
        self.assertIsNone(self.server.proc.poll())

    def exchange(self, data, timeout=10):
        """What the server sends back for data before it closes or 2 s pass quietly."""
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=timeout) as raw:
            try:
                raw.sendall(data)
            except OSError:
                pass  # closed while the rest was sent
            answer = b""
            raw.settimeout(2)
            try:
                while True:
                    piece = raw.recv(65536)
                    if not piece:
                        break
                    answer += piece
            except (socket.timeout, OSError):
                pass
            return answer

    def test_malformed_requests(self):
        s = self.server
        cases = [
            b"\x00\xff\x10garbage\r\n\r\n",
            b"GET / HTTP/9.9\r\n\r\n",
            b"NOT A REQUEST\r\n\r\n",
            b"GET /api/images HTTP/1.1\r\nHost: " + s.host.encode() + b"\r\nX-Big: "
            + b"a" * 100000 + b"\r\n\r\n",
            b"GET / HTTP/1.1\r\nHost: " + s.host.encode() + b"\r\nContent-Length: -1\r\n\r\n",
            b"POST /api/open HTTP/1.1\r\nHost: " + s.host.encode() + b"\r\nTransfer-Encoding: "
            b"chunked\r\nContent-Length: 5\r\n\r\nzz\r\n",
            bytes(range(256)) * 64,
        ]
        for data in cases:
            with self.subTest(data=data[:40]):
                answer = self.exchange(data)
                if answer:
                    self.assertRegex(answer[:12], rb"^HTTP/1\.1 4\d\d")
                self.still_serves()

    def test_a_body_is_never_taken_for_the_next_request(self):
        s = self.server
        head = "Host: %s\r\nCookie: %s\r\n" % (s.host, s.cookie)
        hidden = ("GET /api/nothing HTTP/1.1\r\n" + head + "\r\n").encode()
        # A GET with a body that reads as a request, then a request: two answers.
        answer = self.exchange(("GET /api/images HTTP/1.1\r\n%sContent-Length: %d\r\n\r\n"
                                % (head, len(hidden))).encode() + hidden
                               + ("GET /api/images HTTP/1.1\r\n%sConnection: close\r\n\r\n"
                                  % head).encode())
        self.assertEqual(re.findall(rb"HTTP/1\.1 (\d+)", answer), [b"200", b"200"])

    def test_first_visit_that_closes_is_closed(self):
        s = self.server
        with socket.create_connection(("127.0.0.1", s.port), timeout=10) as raw:
            raw.sendall(("GET /?token=%s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n"
                         % (s.token, s.host)).encode())
            answer = b""
            while True:  # to the end of the stream: a connection kept open times out here
                piece = raw.recv(4096)
                if not piece:
                    break
                answer += piece
        self.assertRegex(answer, rb"^HTTP/1\.1 303 ")
        self.assertIn(b"\r\nConnection: close\r\n", answer)

    def test_slow_client_blocks_nobody(self):
        s = self.server
        request = ("GET /api/images HTTP/1.1\r\nHost: %s\r\nCookie: %s\r\n\r\n"
                   % (s.host, s.cookie)).encode()
        stop = threading.Event()

        def trickle():
            with socket.create_connection(("127.0.0.1", s.port), timeout=15) as raw:
                for byte in request[:6]:  # one byte a second, at most 6 s
                    if stop.is_set():
                        return
                    try:
                        raw.sendall(bytes([byte]))
                    except OSError:
                        return
                    time.sleep(1)

        slow = threading.Thread(target=trickle)
        slow.start()
        try:
            time.sleep(1.5)
            started = time.monotonic()
            for _ in range(20):
                status, _, _ = s.request("GET", "/api/images")
                self.assertEqual(status, 200)
            self.assertLess(time.monotonic() - started, 3.0)
        finally:
            stop.set()
            slow.join(15)

    def test_receive_timeout_closes_a_stuck_client(self):
        s = self.server
        with socket.create_connection(("127.0.0.1", s.port), timeout=20) as raw:
            raw.sendall(b"GET / HTTP/1.1\r\nHost: ")
            started = time.monotonic()
            raw.settimeout(20)
            try:
                while raw.recv(4096):
                    pass
            except OSError:
                pass
            self.assertLess(time.monotonic() - started, 15)
        self.still_serves()

    def test_many_clients(self):
        s = self.server
        status, doc = s.api("POST", "/api/open", {"image": image_id(s, "hal-m68k.elf")})
        session = doc["session"]
        clients, each = 50, 200
        failures = []
        deadline = time.monotonic() + 90

        def client(number):
            connection = http.client.HTTPConnection("127.0.0.1", s.port, timeout=20)
            try:
                for i in range(each):
                    if time.monotonic() > deadline:
                        failures.append("out of time")
                        return
                    if i % 3 == 2:
                        connection.request("POST", "/api/edit", json.dumps(
                            {"session": session, "key": "panel_height", "value": 100 + i}),
                            {"Cookie": s.cookie, "Origin": s.origin,
                             "Content-Type": "application/json"})
                    else:
                        connection.request("GET", ("/api/config?session=" + session) if i % 3
                                           else "/", headers={"Cookie": s.cookie})
                    response = connection.getresponse()
                    response.read()
                    if response.status != 200:
                        failures.append(response.status)
            except Exception as error:  # noqa: BLE001 (every failure counts)
                failures.append(repr(error))
            finally:
                connection.close()

        def wave():
            threads = [threading.Thread(target=client, args=(n,)) for n in range(clients)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join(120)

        wave()
        settled = s.rss_kib()
        wave()
        grown = s.rss_kib() - settled
        self.assertEqual(failures, [])
        self.assertLess(grown, 4096, "resident memory grew %d KiB over 10,000 requests" % grown)
        self.still_serves()


class CommandLine(unittest.TestCase):
    def test_remote_bind_needs_allow_remote(self):
        for args in [["--bind", "192.0.2.1"], ["--bind", "0.0.0.0"], ["--bind", "::"]]:
            with self.subTest(args=args):
                run = subprocess.run([CLI, "serve", "--no-browser", *args], capture_output=True,
                                     timeout=10, cwd=WORK)
                self.assertEqual(run.returncode, 2)
                self.assertEqual(run.stdout, b"")
                self.assertIn(b"--allow-remote", run.stderr)
        for args in [["--port", "70000"], ["--port", "x"], ["--bogus"], ["-i", "x.elf"],
                     ["-s", "panel_width=320"]]:
            with self.subTest(args=args):
                run = subprocess.run([CLI, "serve", "--no-browser", *args], capture_output=True,
                                     timeout=10, cwd=WORK)
                self.assertEqual(run.returncode, 2)

    def test_another_loopback_address_and_its_host(self):
        proc = subprocess.Popen([CLI, "serve", "--no-browser", "--bind", "127.0.0.2"], cwd=WORK,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            ready, _, _ = select.select([proc.stdout], [], [], 10)
            self.assertTrue(ready)
            line = proc.stdout.readline().decode()
            match = re.match(r"^62811cli: serving http://127\.0\.0\.2:(\d+)/\?token=([0-9a-f]{32}) "
                             r"\(Ctrl\+C stops\)\n$", line)
            self.assertTrue(match, line)
            port = int(match.group(1))
            for host, wanted in [("127.0.0.2:%d" % port, 303), ("localhost", 303),
                                 ("evil.example", 403)]:
                connection = http.client.HTTPConnection("127.0.0.2", port, timeout=10)
                connection.putrequest("GET", "/?token=" + match.group(2), skip_host=True)
                connection.putheader("Host", host)
                connection.endheaders()
                self.assertEqual(connection.getresponse().status, wanted, host)
                connection.close()
        finally:
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(10), 0)
            proc.stdout.close()
            proc.stderr.close()


if __name__ == "__main__":
    CLI, FIXTURES, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
