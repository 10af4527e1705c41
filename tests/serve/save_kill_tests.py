#!/usr/bin/env python3
"""62811cli serve stopped during a save of a large S-record image: killed
(SIGKILL) at random moments, the file is the old one or the new one byte for
byte once it is next opened (a cut save's journal undone); stopped with
SIGTERM, the save finishes first. The new bytes are what `62811cli write`
makes with the same edits. Bounded: 40 kills, each server given 10 s.

    save_kill_tests.py CLI FIXTURES WORKDIR
"""
import json
import os
import random
import shutil
import signal
import socket
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_tests  # noqa: E402 (the server runner of the API tests)

CLI = FIXTURES = WORK = None
EDITS = [("panel_width", "642"), ("panel_height", "200"), ("lcd_power_on_delay", "20")]
ROUNDS = 40
IMAGE_BYTES = 16 * 1024 * 1024


def s3_record(address, data):
    body = bytes([len(data) + 5]) + address.to_bytes(4, "big") + data
    return "S3" + body.hex().upper() + "%02X" % (~sum(body) & 0xFF)


def large_srecord(path):
    """The S3 fixture with data records up to IMAGE_BYTES after its block."""
    with open(os.path.join(FIXTURES, "hal-m68k-s3.s9")) as fixture:
        lines = fixture.read().splitlines()
    out, size, address = lines[:-1], sum(len(line) + 1 for line in lines), 0x00100000
    while size < IMAGE_BYTES:
        line = s3_record(address, bytes((address + i) * 7 & 0xFF for i in range(32)))
        out.append(line)
        size += len(line) + 1
        address += 32
    out.append(lines[-1])
    with open(path, "w") as image:
        image.write("\n".join(out) + "\n")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def chars_read(pid):
    """How many bytes the process has read so far (/proc/PID/io rchar)."""
    with open("/proc/%d/io" % pid) as io:
        for line in io:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    return 0


class KilledDuringSave(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # On tmpfs a kill lands inside a write often enough to be seen.
        base = "/dev/shm" if os.path.isdir("/dev/shm") else WORK
        cls.root = tempfile.mkdtemp(prefix="qvd-save-kill-", dir=base)
        canonical = os.path.join(cls.root, "canonical.s9")
        large_srecord(canonical)
        # The same records in lower-case digits: a save rewrites every line
        # (in place, under a journal of all the old bytes, when the file has
        # a second name).
        with open(canonical, "rb") as upper, open(os.path.join(cls.root, "lower.s9"), "wb") as lower:
            lower.write(upper.read().translate(bytes.maketrans(b"ABCDEF", b"abcdef")))
        # kind: (old bytes, new bytes as 62811cli write makes them, what get
        # prints of each)
        cls.images = {}
        for kind in ["canonical", "lower"]:
            old_path = os.path.join(cls.root, kind + ".s9")
            twin = os.path.join(cls.root, kind + "-twin.s9")
            shutil.copyfile(old_path, twin)
            run = serve_tests.run_cli("write", "-i", twin,
                                      *sum((["-s", "%s=%s" % e] for e in EDITS), []))
            assert run.returncode == 0, run.stderr
            old, new = read(old_path), read(twin)
            assert old != new and len(old) >= IMAGE_BYTES
            width = {old: serve_tests.run_cli("get", "-i", old_path, "panel_width").stdout,
                     new: serve_tests.run_cli("get", "-i", twin, "panel_width").stdout}
            cls.images[kind] = (old, new, width)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def fresh(self, kind, linked):
        """The served folder with the old image of kind (and a second name
        for it elsewhere when linked, so that the save changes it in place)."""
        folder = os.path.join(self.root, "served")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        path = os.path.join(folder, "big.s9")
        with open(path, "wb") as image:
            image.write(self.images[kind][0])
        other = os.path.join(self.root, "other-name.s9")
        if os.path.exists(other):
            os.remove(other)
        if linked:
            os.link(path, other)
        return folder, path

    def edited_server(self, folder):
        """A server on folder with a session of big.s9 that holds the edits."""
        server = serve_tests.Server(folder)
        status, doc = server.api("POST", "/api/open", {"image": serve_tests.image_id(server, "big.s9")})
        self.assertEqual(status, 200, doc)
        for key, value in EDITS:
            status, doc = server.api("POST", "/api/edit", {"session": doc["session"], "key": key,
                                                           "value": value})
            self.assertEqual(status, 200, doc)
        return server, doc["session"]

    def send_save(self, server, session):
        """The save's request sent on a connection of its own, not waited for."""
        body = json.dumps({"session": session}).encode()
        raw = socket.create_connection(("127.0.0.1", server.port), timeout=10)
        raw.sendall(("POST /api/save HTTP/1.1\r\nHost: %s\r\nCookie: %s\r\nOrigin: %s\r\n"
                     "Content-Type: application/json\r\nContent-Length: %d\r\n\r\n"
                     % (server.host, server.cookie, server.origin, len(body))).encode() + body)
        return raw

    def kill(self, server):
        server.proc.kill()
        server.proc.wait(10)
        server.proc.stdout.close()
        server.proc.stderr.close()

    def save_time(self, kind, linked):
        """Seconds one save of the image takes through the server, unkilled."""
        folder, path = self.fresh(kind, linked)
        server, session = self.edited_server(folder)
        started = time.monotonic()
        status, doc = server.api("POST", "/api/save", {"session": session})
        took = time.monotonic() - started
        self.assertEqual(status, 200, doc)
        self.assertEqual(server.stop(), 0)
        self.assertEqual(read(path), self.images[kind][1])
        return took

    def test_kill_leaves_old_or_new(self):
        variants = [(kind, linked) for kind in ["canonical", "lower"] for linked in [False, True]]
        took = {variant: self.save_time(*variant) for variant in variants}
        seed = int(os.environ.get("QVD_KILL_SEED", time.time_ns() % 100000))
        rng = random.Random(seed)
        seen = {"old": 0, "new": 0, "journals": 0}
        for number in range(ROUNDS):
            kind, linked = variants[number % len(variants)]
            old, new, width = self.images[kind]
            delay = rng.uniform(0, min(0.05, 1.2 * took[kind, linked]))
            with self.subTest(round=number, kind=kind, linked=linked, delay=delay, seed=seed):
                folder, path = self.fresh(kind, linked)
                server, session = self.edited_server(folder)
                raw = self.send_save(server, session)
                time.sleep(delay)
                self.kill(server)
                raw.close()
                seen["journals"] += any(name.endswith(".journal") for name in os.listdir(folder))
                # The next open undoes a cut save; then the file is one or the other.
                opened = serve_tests.run_cli("get", "-i", path, "panel_width")
                self.assertEqual(opened.returncode, 0, opened.stderr)
                after = read(path)
                self.assertIn(after, (old, new), "neither the old nor the new file")
                seen["old" if after == old else "new"] += 1
                self.assertEqual(opened.stdout, width[after])
                if linked:
                    self.assertEqual(read(os.path.join(self.root, "other-name.s9")), after)
                # Nothing of the save is left beside the file once it is open again.
                self.assertEqual(os.listdir(folder), ["big.s9"])
        print("\nsaves of %d bytes: %s ms; kills (seed %d): %s"
              % (IMAGE_BYTES, ", ".join("%s%s %.1f" % (k, " linked" if l else "", t * 1000)
                                        for (k, l), t in took.items()), seed, seen),
              file=sys.stderr)

    def test_sigterm_lets_the_save_finish(self):
        for kind in ["canonical", "lower"]:
            for linked in [False, True]:
                with self.subTest(kind=kind, linked=linked):
                    folder, path = self.fresh(kind, linked)
                    server, session = self.edited_server(folder)
                    before = chars_read(server.proc.pid)
                    raw = self.send_save(server, session)
                    # Stopped once the save has begun to read the image again.
                    deadline = time.monotonic() + 10
                    while (chars_read(server.proc.pid) - before < IMAGE_BYTES // 4
                           and time.monotonic() < deadline):
                        time.sleep(0.0005)
                    self.assertEqual(server.stop(), 0)
                    raw.close()
                    self.assertEqual(read(path), self.images[kind][1])
                    self.assertEqual(sorted(os.listdir(folder)), ["big.s9"])


if __name__ == "__main__":
    CLI, FIXTURES, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
    serve_tests.CLI, serve_tests.FIXTURES, serve_tests.WORK = CLI, FIXTURES, WORK
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
