#!/usr/bin/env python3
"""What 62811cli serve costs, against its targets:

(a) an edit's round trip: POST /api/edit on one kept-alive connection,
    EDITS requests, for a small image and a 100 MB S-record (median and p95
    as the client sees them, loopback included; target: median 1 ms);
(b) the page's first render in headless Chromium (bench/page_render.mjs,
    median of 10; target 300 ms);
(c) the page's weight: /, /app.js, /app.css, /templates.json uncompressed
    (target 200 KB);
(d) a save of the 100 MB S-record through /api/save against
    `62811cli write` with the same edit, each the median of RUNS, for a
    canonical file (its record changed in place) and a lower-case one
    (rewritten whole); target 1.5x.
(e) how long other clients wait while one client's save of the 100 MB
    S-record (rewritten whole) runs: 50 clients that ask GET /api/images
    all the time, each on its connection.

The images lie in a folder on the disk (build/serve-bench), not tmpfs.

    bench/serve_bench.py [BUILD] [EDITS] [RUNS]   (default build/native, 2000, 5)
"""
import http.client
import json
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "serve"))
import serve_tests  # noqa: E402 (the server runner of the API tests)

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "native")
EDITS = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 5
CLI = os.path.join(BUILD, "src", "cli", "62811cli")
FIXTURES = os.path.join(ROOT, "tests", "imagefiles", "fixtures")
FOLDER = os.path.join(ROOT, "build", "serve-bench")
BIG = 100 * 1000 * 1000
CLIENTS = 50  # that ask while a save runs
rows = []


def row(what, figure, target, met):
    rows.append((what, figure, target, "yes" if met else "NO"))


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100 * len(ordered)))]


def make_images():
    shutil.rmtree(FOLDER, ignore_errors=True)
    os.makedirs(FOLDER)
    shutil.copyfile(os.path.join(FIXTURES, "hal-m68k.elf"), os.path.join(FOLDER, "small.elf"))
    maker = os.path.join(ROOT, "tests", "imagefiles", "fault_images.py")
    canonical = os.path.join(FOLDER, "big.s9")
    subprocess.run(["python3", maker, "srec", canonical, str(BIG), str(BIG // 2), "480", "1"],
                   check=True)
    # The same records in lower-case digits: a save rewrites every line.
    lowercase(canonical, os.path.join(FOLDER, "lower.s9"))


class Client:
    """One kept-alive connection to the server."""

    def __init__(self, server):
        self.server = server
        self.connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=120)

    def call(self, method, path, body=None):
        headers = {"Cookie": self.server.cookie}
        data = None
        if method == "POST":
            data = json.dumps(body)
            headers.update({"Origin": self.server.origin, "Content-Type": "application/json"})
        self.connection.request(method, path, data, headers)
        response = self.connection.getresponse()
        answer = response.read()
        if response.status != 200:
            raise SystemExit("serve_bench: %s %s: %d %s" % (method, path, response.status,
                                                            answer[:200]))
        return json.loads(answer) if response.getheader("Content-Type") == "application/json" \
            else answer


def open_session(client, name):
    return client.call("POST", "/api/open",
                       {"image": serve_tests.image_id(client.server, name)})["session"]


def edit_round_trips(server):
    client = Client(server)
    for name in ["small.elf", "big.s9"]:
        session = open_session(client, name)
        times = []
        for i in range(EDITS):
            started = time.perf_counter()
            client.call("POST", "/api/edit", {"session": session, "key": "panel_height",
                                              "value": 100 + i % 200})
            times.append((time.perf_counter() - started) * 1000)
        median, p95 = statistics.median(times), percentile(times, 95)
        row("(a) edit round trip, %s (%d edits)" % (name, EDITS),
            "median %.3f ms, p95 %.3f ms" % (median, p95), "median <= 1 ms", median <= 1)


def page(server, images):
    client = Client(server)
    total = 0
    sizes = []
    for path in ["/", "/app.js", "/app.css", "/templates.json"]:
        size = len(raw_get(client, path))
        sizes.append("%s %d" % (path, size))
        total += size
    if images == "the fixtures":
        row("(c) page weight (" + ", ".join(sizes) + ")", "%d bytes" % total, "<= 200 KB",
            total <= 200 * 1000)
    url = "http://127.0.0.1:%d/?token=%s" % (server.port, server.token)
    chromium = os.environ.get("QVD_CHROMIUM") or shutil.which("chromium")
    done = subprocess.run(["node", os.path.join(ROOT, "bench", "page_render.mjs"), url, "10"],
                          capture_output=True, text=True, timeout=300,
                          env=dict(os.environ, QVD_CHROMIUM=chromium or "chromium"))
    if done.returncode != 0:
        row("(b) first render, " + images, "failed: " + done.stderr.strip()[-200:], "<= 300 ms", False)
        return
    runs = json.loads(done.stdout)
    wall, in_page = statistics.median(runs["wall"]), statistics.median(runs["in_page"])
    row("(b) first render, %s, median of 10 (the page's clock)" % images,
        "%.0f ms (%.0f ms)" % (wall, in_page), "<= 300 ms", wall <= 300)


def raw_get(client, path):
    client.connection.request("GET", path, headers={"Cookie": client.server.cookie})
    response = client.connection.getresponse()
    return response.read()


def saves(server):
    client = Client(server)
    for name in ["big.s9", "lower.s9"]:
        path = os.path.join(FOLDER, name)
        session = None

        def served(run):
            client.call("POST", "/api/edit", {"session": session, "key": "panel_height",
                                              "value": 200 + run})
            started = time.perf_counter()
            client.call("POST", "/api/save", {"session": session})
            return time.perf_counter() - started

        def written(run):
            started = time.perf_counter()
            subprocess.run([CLI, "write", "-i", path, "-s", "panel_height=%d" % (200 + run)],
                           check=True, capture_output=True)
            return time.perf_counter() - started

        # A lower-case file is rewritten in upper case by its first save:
        # each run starts from a lower-case copy.
        def fresh():
            if name == "lower.s9":
                lowercase(os.path.join(FOLDER, "big.s9"), path)
        # The two taken in turns, so that whatever the system's page cache
        # is doing falls on both alike.
        each = {"serve": [], "write": []}
        for run in range(RUNS):
            fresh()
            session = open_session(client, name)
            each["serve"].append(served(run))
            fresh()
            each["write"].append(written(run))
        times = {kind: statistics.median(values) * 1000 for kind, values in each.items()}
        ratio = times["serve"] / times["write"]
        row("(d) save of %s (%d MB) through /api/save vs 62811cli write" % (name, BIG // 10**6),
            "%.0f ms vs %.0f ms: %.2fx" % (times["serve"], times["write"], ratio), "<= 1.5x",
            ratio <= 1.5)


def lowercase(source, target):
    with open(source, "rb") as upper, open(target + ".tmp", "wb") as lower:
        while True:
            piece = upper.read(1 << 20)
            if not piece:
                break
            lower.write(piece.translate(bytes.maketrans(b"ABCDEF", b"abcdef")))
        lower.flush()
        os.fsync(lower.fileno())
    os.replace(target + ".tmp", target)


def waits_during_save(server):
    path = os.path.join(FOLDER, "lower.s9")
    lowercase(os.path.join(FOLDER, "big.s9"), path)
    saver = Client(server)
    session = open_session(saver, "lower.s9")
    saver.call("POST", "/api/edit", {"session": session, "key": "panel_height", "value": 123})
    askers = [Client(server) for _ in range(CLIENTS)]
    waits, stop = [], threading.Event()  # (started, seconds) of each request

    def ask(asker):
        while not stop.is_set():
            started = time.perf_counter()
            asker.call("GET", "/api/images")
            waits.append((started, time.perf_counter() - started))

    threads = [threading.Thread(target=ask, args=(asker,)) for asker in askers]
    for thread in threads:
        thread.start()
    time.sleep(0.3)
    started = time.perf_counter()
    saver.call("POST", "/api/save", {"session": session})
    ended = time.perf_counter()
    time.sleep(0.3)
    stop.set()
    for thread in threads:
        thread.join(60)
    before = [w for s, w in waits if s + w < started]
    during = [w for s, w in waits if s < ended and s + w > started]
    row("(e) %d clients' GET /api/images: median before the save" % CLIENTS,
        "%.1f ms (%d requests)" % (statistics.median(before) * 1000, len(before)), "(measured)",
        True)
    row("(e) ... during a %.0f ms save: median, longest" % ((ended - started) * 1000),
        "%.0f ms, %.0f ms (%d requests)" % (statistics.median(during) * 1000,
                                            max(during) * 1000, len(during)), "(measured)", True)


def main():
    if not os.path.exists(CLI):
        raise SystemExit("serve_bench: %s is missing; build it first" % CLI)
    make_images()
    serve_tests.CLI, serve_tests.WORK = CLI, FOLDER
    small = os.path.join(FOLDER, "fixtures")
    os.makedirs(small)
    for name in ["hal-m68k.elf", "hal-i686.exe", "hal-palm.prc", "hal-m68k.s9"]:
        shutil.copyfile(os.path.join(FIXTURES, name), os.path.join(small, name))
    server = serve_tests.Server(small)
    try:
        page(server, "the fixtures")
    finally:
        server.stop()
    server = serve_tests.Server(FOLDER)
    try:
        edit_round_trips(server)
        page(server, "a folder with 100 MB images")
        saves(server)
        waits_during_save(server)
    finally:
        server.stop()
        shutil.rmtree(FOLDER, ignore_errors=True)
    width = max(len(r[0]) for r in rows)
    print("%-*s  %-34s  %-16s  %s" % (width, "what", "measured", "target", "met"))
    for what, figure, target, met in rows:
        print("%-*s  %-34s  %-16s  %s" % (width, what, figure, target, met))


if __name__ == "__main__":
    main()
