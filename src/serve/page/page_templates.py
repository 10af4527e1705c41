#!/usr/bin/env python3
"""Writes where each control of the six tab pages stands, read from the
program's resource script: per page template, its size and its controls in
template order (kind, identifier, text, position and size in dialog units,
style words). The served page lays its tabs out from it, as the window's
dialog manager lays out the same templates.

    page_templates.py RESOURCE_SCRIPT RESOURCE_IDS OUTPUT_JSON
"""
import json
import re
import sys

PAGES = ["IDD_PAGE_GENERAL", "IDD_PAGE_PREFERENCES", "IDD_PAGE_CLOCKS", "IDD_PAGE_PANEL",
         "IDD_PAGE_PANEL_POWER", "IDD_PAGE_REGISTERS"]
# Statement: its kind, and whether its first operand is a text.
KINDS = {
    "GROUPBOX": ("group", True), "LTEXT": ("text", True), "CTEXT": ("text", True),
    "RTEXT": ("text", True), "AUTORADIOBUTTON": ("radio", True),
    "AUTOCHECKBOX": ("check", True), "EDITTEXT": ("edit", False),
    "COMBOBOX": ("combo", False), "CONTROL": ("control", True),
}
CLASSES = {"UPDOWN_CLASS": "updown", "PROGRESS_CLASS": "progress", "WC_LISTVIEW": "list"}


def operands(text):
    """The comma-separated operands of a statement, texts unquoted."""
    out, current, quoted, i = [], "", False, 0
    while i < len(text):
        c = text[i]
        if quoted:
            if c == '"' and i + 1 < len(text) and text[i + 1] == '"':
                current += '"'
                i += 1
            elif c == '"':
                quoted = False
            else:
                current += c
        elif c == '"':
            quoted = True
        elif c == ",":
            out.append(current.strip())
            current = ""
        else:
            current += c
        i += 1
    out.append(current.strip())
    return out


def main(script, ids_header, output):
    ids = {}
    for line in open(ids_header, encoding="latin-1"):
        match = re.match(r"\s*#define\s+(\w+)\s+(-?\d+)", line)
        if match:
            ids[match.group(1)] = int(match.group(2))
    lines = open(script, encoding="latin-1").read().splitlines()
    templates = {}
    i = 0
    while i < len(lines):
        head = re.match(r"(IDD_PAGE_\w+)\s+DIALOGEX\s+\d+\s*,\s*\d+\s*,\s*(\d+)\s*,\s*(\d+)", lines[i])
        i += 1
        if not head or head.group(1) not in PAGES:
            continue
        while lines[i].strip() != "BEGIN":
            i += 1
        i += 1
        statements = []
        while lines[i].strip() != "END":
            line = lines[i].strip()
            if line and line.split()[0] in KINDS:
                statements.append(line)
            elif line and statements:
                statements[-1] += " " + line  # a continuation
            i += 1
        controls = []
        for statement in statements:
            word, rest = statement.split(None, 1)
            kind, has_text = KINDS[word]
            parts = operands(rest)
            text = parts.pop(0) if has_text else ""
            ident = parts.pop(0)
            if kind == "control":
                kind = CLASSES[parts.pop(0)]
                style = parts.pop(0)
                x, y, w, h = (int(p) for p in parts[:4])
            else:
                x, y, w, h = (int(p) for p in parts[:4])
                style = parts[4] if len(parts) > 4 else ""
            words = [s.strip() for s in style.split("|") if s.strip()]
            if kind == "combo":
                kind = "list-combo" if "CBS_DROPDOWNLIST" in words else "combo"
            controls.append({"kind": kind, "id": ids.get(ident, -1), "text": text,
                             "x": x, "y": y, "w": w, "h": h, "style": words})
        templates[str(ids[head.group(1)])] = {
            "width": int(head.group(2)), "height": int(head.group(3)), "controls": controls}
    if len(templates) != len(PAGES):
        sys.exit("page_templates.py: %d of the %d page templates found" % (len(templates), len(PAGES)))
    with open(output, "w") as out:
        json.dump(templates, out, separators=(",", ":"))
        out.write("\n")


if __name__ == "__main__":
    main(*sys.argv[1:4])
