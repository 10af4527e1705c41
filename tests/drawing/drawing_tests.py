#!/usr/bin/env python3
"""Reads each timing picture as XML and checks what it shows.

    drawing_tests.py SVG_PROBE

For each case of CASES, SVG_PROBE draws the values given (svg_probe.cpp);
every document must be a standalone SVG (the SVG namespace, role="img",
aria-labelledby naming its title and description, a fixed viewBox, no
script, no external reference, no style sheet, generic fonts only, every
coordinate inside the viewBox) and must show the labels and say the words
of its case. The figures were worked out by hand: at 6 MHz a pixel clock
lasts 1/6 us, a line of 352 clocks 58.666 us, a frame of 242 lines
14.197 ms (times truncated to whole ns, shown to three decimals).
Exit status 0 when every case holds; 1 with a line per fault.
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
MICRO = "\u00b5"

# (name, probe arguments, texts the drawing shows, words its description
# says, texts that must not be shown)
CASES = [
    ("horizontal, the starting configuration (passive)", ["horizontal"],
     ["Horizontal timing (one line): 352 px, 58.666 " + MICRO + "s",
      "Pixel clock 6.000 MHz (1 px = 1 pixel clock = 0.166 " + MICRO + "s), frame rate 70 Hz",
      "display 320 px, 53.333 " + MICRO + "s", "non-display 32 px, 5.333 " + MICRO + "s",
      "total 352 px, 58.666 " + MICRO + "s"],
     ["display period 320 pixel clocks (53.333 " + MICRO + "s)", "passive",
      "FPLINE itself"],
     ["(active low)", "(active high)", "FPLINE start", "Note:"]),
    ("horizontal, 640 x 480 TFT at 25.175 MHz, FPLINE active high",
     ["horizontal", "tft=1", "high=1", "pclk=25175000", "display=640", "nondisplay=160",
      "total=800", "start=24", "display_ns=25422", "nondisplay_ns=6355", "start_ns=953",
      "rest=136", "rest_ns=5402", "total_ns=31777"],
     ["FPLINE", "(active high)", "display 640 px, 25.422 " + MICRO + "s",
      "non-display 160 px, 6.355 " + MICRO + "s", "FPLINE start 24 px, 0.953 " + MICRO + "s",
      "pulse and back porch 136 px, 5.402 " + MICRO + "s", "total 800 px, 31.777 " + MICRO + "s",
      "Pixel clock 25.175 MHz"],
     ["FPLINE is active high and starts 24 pixel clocks (0.953 " + MICRO + "s) into the "
      "non-display period (the front porch); the pulse and the back porch take the remaining "
      "136 pixel clocks (5.402 " + MICRO + "s)."],
     ["(active low)", "Note:"]),
    ("horizontal, TFT, FPLINE active low", ["horizontal", "tft=1"],
     ["(active low)", "FPLINE start 16 px, 2.666 " + MICRO + "s",
      "pulse and back porch 16 px, 2.666 " + MICRO + "s"],
     ["FPLINE is active low"], ["(active high)"]),
    ("horizontal, no pixel clock",
     ["horizontal", "pclk=0", "display_ns=0", "nondisplay_ns=0", "start_ns=0", "total_ns=0"],
     ["display 320 px", "total 352 px", "Note: The pixel clock is 0 Hz: the periods have no "
      "duration."],
     ["The pixel clock is 0 Hz"], [MICRO + "s"]),
    ("horizontal, both periods 0",
     ["horizontal", "display=0", "nondisplay=0", "total=0", "total_ns=0"],
     ["Note: The display period and the non-display period are both 0: there is no line to "
      "draw."],
     ["both 0"], ["Pixel data", "total 0 px"]),
    ("horizontal, FPLINE starts beyond the non-display period",
     ["horizontal", "tft=1", "start=40", "start_ns=6666"],
     ["FPLINE start 40 px, 6.666 " + MICRO + "s",
      "Note: FPLINE starts 40 pixel clocks into a non-display period of 32: the pulse would "
      "fall in the next display period."],
     ["would fall in the next display period"], ["pulse and back porch"]),
    ("horizontal, TFT without a non-display period",
     ["horizontal", "tft=1", "nondisplay=0", "total=320", "nondisplay_ns=0", "total_ns=53333"],
     ["display 320 px, 53.333 " + MICRO + "s",
      "Note: The non-display period is 0: there is no room for the FPLINE pulse."],
     ["no room for the FPLINE pulse"], ["non-display 0", "FPLINE start"]),
    ("horizontal, huge and inconsistent values",
     ["horizontal", "tft=1", "display=4294967295", "nondisplay=4294967295", "total=4294967294",
      "start=4294967295", "display_ns=18446744073709551615", "pclk=4294967295"],
     ["display 4294967295 px, 18446744073709551.615 " + MICRO + "s",
      "Pixel clock 4294.967 MHz",
      "Note: The total given (4294967294) is not the display period plus the non-display "
      "period (8589934590)."],
     ["4294967295 pixel clocks"], []),
    ("vertical, the starting configuration", ["vertical"],
     ["Vertical timing (one frame): 242 lines, 14.197 ms",
      "1 line = 352 px = 58.666 " + MICRO + "s, frame rate 70 Hz",
      "display 240 lines, 14.080 ms", "non-display 2 lines, 0.117 ms",
      "total 242 lines, 14.197 ms", "FPFRAME"],
     ["display period 240 lines (14.080 ms)", "FPFRAME itself"], ["Note:"]),
    ("vertical, TFT, FPFRAME from line 1, a stored frame rate of its own",
     ["vertical", "tft=1", "stored=60"],
     ["(active low)", "FPFRAME start 1 line, 0.058 ms", "pulse and back porch 1 line, 0.058 ms",
      "Note: The record stores a frame rate of 60 Hz; these values give 70 Hz."],
     ["FPFRAME is active low and starts 1 line (0.058 ms)", "stores a frame rate of 60 Hz"],
     ["1 lines"]),
    ("memory, the starting configuration", ["memory"],
     ["Display memory: 40960 bytes (40 KB) at 0x000D0000",
      "Pixel clock 6.000 MHz, frame rate 70 Hz", "0x0000 to 0x257F: 9600 bytes",
      "Display buffer (Screen 1): 9600 bytes from 0x0000 (0x000D0000), 320 x 240 pixels at "
      "1 bpp.", "Line byte count 40.", "PivotScan off.", "Free after the buffer: 31360 bytes.",
      "end 0xA000 (0x000DA000)"],
     ["Free after the buffer: 31360 bytes"], ["Note:", "beyond"]),
    ("memory, the buffer runs past the memory", ["memory", "start=40000"],
     ["Note: The display buffer ends 8640 bytes beyond the display memory.", "beyond"],
     ["8640 bytes beyond"], ["Free after"]),
    ("memory, the buffer starts past the memory", ["memory", "start=50000"],
     ["Note: The display buffer starts beyond the display memory (at 0xC350)."],
     ["starts beyond the display memory"], ["Free after", "buffer\n"]),
    ("memory, PivotScan with its area larger than the memory",
     ["memory", "pivot=1", "pivot_line=256", "pivot_area=61440", "start=255", "size=38400",
      "bpp=4"],
     ["PivotScan area 61440 bytes (60 KB)",
      "PivotScan on: rotated lines of 256 bytes, area 61440 bytes (60 KB) from 0x0000 "
      "(0x000D0000).",
      "Note: The PivotScan area is larger than the display memory, by 20480 bytes (20 KB).",
      "0x00FF to 0x96FE: 38400 bytes", "Free after the buffer: 2305 bytes."],
     ["PivotScan on"], ["beyond"]),
    ("memory, PivotScan alternative mode that fits",
     ["memory", "pivot=1", "alternate=1", "pivot_line=160", "pivot_area=38400", "start=159",
      "size=38400", "bpp=4", "line_bytes=160"],
     ["PivotScan on (alternative mode): rotated lines of 160 bytes, area 38400 bytes from "
      "0x0000 (0x000D0000).", "0x009F to 0x969E: 38400 bytes",
      "Free after the buffer: 2401 bytes."],
     ["alternative mode"], ["Note:"]),
    ("memory of size 0", ["memory", "memory=0"],
     ["Note: The display memory size is 0: there is no memory to map."],
     ["size is 0"], ["Free after"]),
    ("memory, huge values",
     ["memory", "memory=4294967295", "start=4294967295", "size=4294967295",
      "address=0xFFFFFFFF", "width=4294967295", "pclk=0"],
     ["Display memory: 4294967295 bytes at 0xFFFFFFFF",
      "Note: The display buffer starts beyond the display memory (at 0xFFFFFFFF)."],
     ["4294967295 x 240 pixels"], []),
]

ATTRIBUTES = {"x": "w", "x1": "w", "x2": "w", "width": "w", "y": "h", "y1": "h", "y2": "h",
              "height": "h"}


def check_document(data, name):
    """The faults of one document that any drawing must avoid, and its
    texts (each <text> in order) and description."""
    faults = []
    try:
        root = ET.fromstring(data)
    except ET.ParseError as error:
        return ["%s: not well-formed XML: %s" % (name, error)], [], ""
    if not data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'):
        faults.append("%s: no XML declaration of UTF-8" % name)
    data.decode("utf-8")
    if root.tag != SVG + "svg":
        faults.append("%s: the root is %s" % (name, root.tag))
    if root.get("role") != "img":
        faults.append("%s: the root's role is %r" % (name, root.get("role")))
    by_id = {}
    for element in root.iter():
        if element.get("id"):
            if element.get("id") in by_id:
                faults.append("%s: id %s twice" % (name, element.get("id")))
            by_id[element.get("id")] = element
    labels = (root.get("aria-labelledby") or "").split()
    if [by_id[i].tag if i in by_id else None for i in labels] != [SVG + "title", SVG + "desc"]:
        faults.append("%s: aria-labelledby %r names no title and desc" % (name, labels))
    elif not all((by_id[i].text or "").strip() for i in labels):
        faults.append("%s: an empty title or desc" % name)
    view = (root.get("viewBox") or "").split()
    if len(view) != 4 or view[:2] != ["0", "0"]:
        return faults + ["%s: viewBox %r" % (name, root.get("viewBox"))], [], ""
    limits = {"w": float(view[2]), "h": float(view[3])}
    if limits["w"] != 900:
        faults.append("%s: %s wide, not 900" % (name, view[2]))
    for element in root.iter():
        tag = element.tag.replace(SVG, "")
        if tag in ("script", "foreignObject", "image", "a", "style", "iframe", "use"):
            faults.append("%s: a <%s> element" % (name, tag))
        for attribute, value in element.attrib.items():
            if "href" in attribute or attribute == "style" or attribute.startswith("on"):
                faults.append("%s: attribute %s on <%s>" % (name, attribute, tag))
            for ref in re.findall(r"url\(([^)]*)\)", value):
                if not ref.startswith("#") or ref[1:] not in by_id:
                    faults.append("%s: %s refers to %s" % (name, attribute, ref))
            if attribute == "font-family" and value not in ("sans-serif", "monospace"):
                faults.append("%s: font-family %s" % (name, value))
            if attribute in ATTRIBUTES and tag not in ("pattern",) and element not in \
                    root.findall(".//" + SVG + "pattern/*"):
                number = float(value)
                if not 0 <= number <= limits[ATTRIBUTES[attribute]]:
                    faults.append("%s: <%s %s=%s> outside the viewBox" % (name, tag, attribute,
                                                                         value))
    texts = ["".join(t.itertext()) for t in root.iter(SVG + "text")]
    desc = by_id.get(labels[1]).text if len(labels) == 2 and labels[1] in by_id else ""
    return faults, texts, desc or ""


def probe(program, args):
    done = subprocess.run([program] + args, capture_output=True, timeout=60)
    if done.returncode != 0:
        raise SystemExit("svg_probe %s: status %d %s" % (" ".join(args), done.returncode,
                                                         done.stderr.decode()))
    return done.stdout


def edges(data):
    """The vertical lines of a drawing's pulse: (x, from y, to y)."""
    root = ET.fromstring(data)
    return [(float(l.get("x1")), float(l.get("y1")), float(l.get("y2")))
            for l in root.iter(SVG + "line")
            if l.get("x1") == l.get("x2") and l.get("stroke-width") == "2.5"]


def main():
    program = sys.argv[1]
    faults = []
    heights = {"horizontal": "396", "vertical": "396", "memory": "320"}
    for name, args, shown, said, absent in CASES:
        data = probe(program, args)
        found, texts, desc = check_document(data, name)
        faults += found
        # One height per kind, whatever a configuration gives (only values
        # no configuration gives may make a drawing taller).
        height = ET.fromstring(data).get("viewBox").split()[3]
        if "huge" not in name and height != heights[args[0]]:
            faults.append("%s: %s high, not %s" % (name, height, heights[args[0]]))
        whole = "\n".join(texts) + "\n"
        for text in shown:
            if not any(text in t for t in texts):
                faults.append("%s: no text shows %r" % (name, text))
        for words in said:
            if words not in desc:
                faults.append("%s: the description does not say %r" % (name, words))
        for text in absent:
            if text in whole:
                faults.append("%s: a text shows %r" % (name, text))
    # The pulse: its leading edge goes from the idle level to the active
    # one (up for active high, down for active low), where the start lies in
    # the non-display period (its half of the line from x 500 to 830): 24 of
    # 160 pixel clocks is 49.5 in; a start beyond the period is drawn at its end.
    for args, x, up in [(["tft=1", "high=1", "nondisplay=160", "start=24"], 549.5, True),
                        (["tft=1", "nondisplay=160", "start=24"], 549.5, False),
                        (["tft=1", "start=0"], 500, False),
                        (["tft=1", "start=40"], 830, False)]:
        lines = edges(probe(program, ["horizontal"] + args))
        leading = [e for e in lines if abs(e[0] - x) < 0.06]
        if not leading or (leading[0][2] < leading[0][1]) != up:
            faults.append("horizontal %s: no %s edge at x %s: %s"
                          % (" ".join(args), "rising" if up else "falling", x, lines))
    # The labels of the two periods stand side by side, or one under the
    # other when one is wider than its half of the line.
    for args, side_by_side in [(["horizontal"], True),
                               (["horizontal", "display=4294967295",
                                 "display_ns=18446744073709551615"], False)]:
        root = ET.fromstring(probe(program, args))
        rows = {"".join(t.itertext()).split()[0]: t.get("y") for t in root.iter(SVG + "text")
                if "".join(t.itertext()).startswith(("display ", "non-display "))}
        if (rows["display"] == rows["non-display"]) != side_by_side:
            faults.append("horizontal %s: the period labels on rows %s" % (" ".join(args), rows))
    # The three stacked: one document, each part its own group with its title.
    data = probe(program, ["picture"])
    found, texts, desc = check_document(data, "picture")
    faults += found
    root = ET.fromstring(data)
    titles = [g.find(SVG + "title").text for g in root.findall(SVG + "g")]
    if [t.split(":")[0] for t in titles] != ["Horizontal timing (one line)",
                                             "Vertical timing (one frame)", "Display memory"]:
        faults.append("picture: the parts are %r" % titles)
    if root.find(SVG + "title").text != "Panel timing and display memory":
        faults.append("picture: titled %r" % root.find(SVG + "title").text)
    for words in ["53.333 " + MICRO + "s", "14.197 ms", "9600 bytes"]:
        if words not in desc:
            faults.append("picture: the description does not say %r" % words)
    for fault in faults:
        print("FAIL: " + fault)
    print("drawing_tests: %d cases, %d faults" % (len(CASES) + 7, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
