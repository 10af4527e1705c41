#!/usr/bin/env python3
"""Draws the artwork of 62811CFG.exe: the program icon (three images) and the
two About-box pictures.  Only the standard library is used; the results are
committed under src/resources/art/, run this again after changing a drawing:

    python3 scripts/make_artwork.py [output folder]
"""
import os
import struct
import sys

# ---------------------------------------------------------------- palettes

# The sixteen colours of a 4-bit icon (the classic system palette).
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def palette256():
    """A 6x6x6 colour cube followed by a 40-step grey ramp."""
    pal = []
    for r in range(6):
        for g in range(6):
            for b in range(6):
                pal.append((r * 51, g * 51, b * 51))
    for i in range(40):
        v = round(i * 255 / 39)
        pal.append((v, v, v))
    return pal


PALETTE256 = palette256()


def nearest(pal, rgb, cache):
    hit = cache.get(rgb)
    if hit is None:
        r, g, b = rgb
        hit = min(range(len(pal)),
                  key=lambda i: (pal[i][0] - r) ** 2 * 3 + (pal[i][1] - g) ** 2 * 4
                  + (pal[i][2] - b) ** 2 * 2)
        cache[rgb] = hit
    return hit


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


# ---------------------------------------------------------------- a small font

GLYPHS = {
    'Q': ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    '6': ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    '2': ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    '8': ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    '1': ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
}


def text_mask(text, x0, y0, scale=1):
    """Set of pixels covered by text drawn with its top-left at x0,y0."""
    px = set()
    x = x0
    for ch in text:
        rows = GLYPHS[ch]
        for gy, row in enumerate(rows):
            for gx, bit in enumerate(row):
                if bit == '1':
                    for sy in range(scale):
                        for sx in range(scale):
                            px.add((x + gx * scale + sx, y0 + gy * scale + sy))
        x += 6 * scale
    return px


def text_width(text, scale=1):
    return len(text) * 6 * scale - scale


# ---------------------------------------------------------------- drawings


def draw_icon(size):
    """The program icon: a small LCD monitor whose screen shows a chip.
    Returns rows of (r, g, b) or None for transparent pixels."""
    s = size
    img = [[None] * s for _ in range(s)]

    def box(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(s, y1)):
            for x in range(max(0, x0), min(s, x1)):
                img[y][x] = colour(x, y) if callable(colour) else colour

    f = s / 32.0
    left, right = round(1 * f), s - round(1 * f)
    top, bottom = round(3 * f), round(25 * f)
    # Bezel with a light top-left and a dark bottom-right edge.
    box(left, top, right, bottom, (192, 192, 192))
    box(left, top, right, top + 1, (255, 255, 255))
    box(left, top, left + 1, bottom, (255, 255, 255))
    box(left, bottom - 1, right, bottom, (0, 0, 0))
    box(right - 1, top, right, bottom, (0, 0, 0))
    # Screen: a blue gradient, darker at the top.
    sl, sr = left + round(3 * f), right - round(3 * f)
    st, sb = top + round(3 * f), bottom - round(4 * f)
    box(sl - 1, st - 1, sr + 1, sb + 1, (128, 128, 128))
    box(sl, st, sr, sb, lambda x, y: mix((0, 0, 128), (0, 96, 255), (y - st) / max(1, sb - st - 1)))
    # The chip on the screen, with pins left and right.
    cw = max(4, round(8 * f))
    cx0 = (sl + sr) // 2 - cw // 2
    cy0 = (st + sb) // 2 - cw // 2
    pin = max(1, round(2 * f))
    for y in range(cy0 + 1, cy0 + cw - 1, 2):
        box(cx0 - pin, y, cx0, y + 1, (255, 255, 255))
        box(cx0 + cw, y, cx0 + cw + pin, y + 1, (255, 255, 255))
    box(cx0, cy0, cx0 + cw, cy0 + cw, (0, 0, 0))
    box(cx0 + 1, cy0 + 1, cx0 + 1 + max(1, round(f)), cy0 + 1 + max(1, round(f)), (255, 255, 0))
    if s >= 32:
        # A green status lamp on the bezel.
        box(right - round(5 * f), bottom - round(3 * f), right - round(3 * f), bottom - round(2 * f),
            (0, 255, 0))
    # Neck and foot.
    nx0, nx1 = s // 2 - round(3 * f), s // 2 + round(3 * f)
    box(nx0, bottom, nx1, bottom + round(3 * f), (128, 128, 128))
    box(round(7 * f), bottom + round(3 * f), s - round(7 * f), bottom + round(5 * f), (192, 192, 192))
    box(round(7 * f), bottom + round(5 * f) - 1, s - round(7 * f), bottom + round(5 * f), (0, 0, 0))
    return img


def draw_logo(w=84, h=79):
    """Bitmap 421: the product logo, a chip with the part number."""
    img = [[mix((255, 255, 255), (204, 221, 255), y / (h - 1)) for x in range(w)] for y in range(h)]
    # Chip body with pins on all four sides.
    x0, y0, x1, y1 = 17, 8, 67, 58
    for y in range(y0 - 5, y1 + 5):
        for x in range(x0 - 5, x1 + 5):
            on_pin_row = (x - x0) % 5 in (1, 2) and x0 + 1 <= x < x1 - 1
            on_pin_col = (y - y0) % 5 in (1, 2) and y0 + 1 <= y < y1 - 1
            if (y < y0 or y >= y1) and x0 <= x < x1 and on_pin_row:
                img[y][x] = (160, 160, 160) if y < y0 - 1 or y > y1 else (96, 96, 96)
            elif (x < x0 or x >= x1) and y0 <= y < y1 and on_pin_col:
                img[y][x] = (160, 160, 160) if x < x0 - 1 or x > x1 else (96, 96, 96)
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = mix((51, 51, 68), (17, 17, 34), (x - x0 + y - y0) / 100)
    for x in range(x0, x1):
        img[y0][x] = (120, 120, 140)
    for y in range(y0, y1):
        img[y][x0] = (120, 120, 140)
    # Orientation dot.
    for y in range(y0 + 3, y0 + 6):
        for x in range(x0 + 3, x0 + 6):
            img[y][x] = (255, 204, 0)
    # Part letters on the chip.
    name = "QVD"
    for (x, y) in text_mask(name, (w - text_width(name, 2)) // 2, y0 + 10, 2):
        img[y][x] = (255, 255, 255)
    num = "62811"
    for (x, y) in text_mask(num, (w - text_width(num)) // 2, y0 + 32):
        img[y][x] = (102, 204, 255)
    # Maker's name under the chip.
    maker = "QTX"
    for (x, y) in text_mask(maker, (w - text_width(maker)) // 2, h - 10):
        img[y][x] = (0, 0, 153)
    return img


def draw_alternate(w=84, h=79):
    """Bitmap 422: a panel on a desk showing a sunset and colour bars."""
    img = [[mix((230, 230, 230), (170, 170, 170), y / (h - 1)) for x in range(w)] for y in range(h)]
    x0, y0, x1, y1 = 4, 4, 80, 60
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = (40, 40, 40)
    sx0, sy0, sx1, sy1 = x0 + 4, y0 + 4, x1 - 4, y1 - 4
    horizon = sy0 + (sy1 - sy0) * 2 // 3
    sun_x, sun_y, sun_r = (sx0 + sx1) // 2 + 10, horizon - 6, 8
    for y in range(sy0, sy1):
        for x in range(sx0, sx1):
            if y < horizon:
                c = mix((20, 30, 120), (255, 140, 60), (y - sy0) / (horizon - sy0))
                if (x - sun_x) ** 2 + (y - sun_y) ** 2 <= sun_r ** 2:
                    c = (255, 230, 90)
            else:
                ripple = ((x * 3 + y * 7) % 11) < 2
                c = mix((30, 60, 140), (10, 20, 60), (y - horizon) / (sy1 - horizon))
                if ripple and abs(x - sun_x) < 10:
                    c = (255, 200, 90)
            img[y][x] = c
    # Hills against the sky.
    for x in range(sx0, sx1):
        top = horizon - 3 - int(4 * abs(((x - sx0) % 30) - 15) / 15)
        for y in range(top, horizon):
            img[y][x] = (20, 60, 30)
    # Colour bars along the bottom of the picture.
    bars = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0),
            (255, 0, 255), (255, 0, 0), (0, 0, 255), (0, 0, 0)]
    bw = (sx1 - sx0) / len(bars)
    for y in range(sy1 - 4, sy1):
        for x in range(sx0, sx1):
            img[y][x] = bars[min(len(bars) - 1, int((x - sx0) / bw))]
    # Stand.
    for y in range(y1, y1 + 6):
        for x in range(36, 48):
            img[y][x] = (90, 90, 90)
    for y in range(y1 + 6, y1 + 9):
        for x in range(22, 62):
            img[y][x] = (60, 60, 60)
    label = "62811"
    for (x, y) in text_mask(label, (w - text_width(label)) // 2, h - 9):
        img[y][x] = (0, 0, 153)
    return img


# ---------------------------------------------------------------- file writers


def dib_rows(img, pal, bits):
    """Pixel rows bottom-up, packed to `bits` per pixel, each padded to 4 bytes."""
    cache = {}
    out = b""
    for row in reversed(img):
        idx = [nearest(pal, c, cache) if c is not None else 0 for c in row]
        if bits == 8:
            data = bytes(idx)
        else:
            data = bytes((idx[i] << 4) | (idx[i + 1] if i + 1 < len(idx) else 0)
                         for i in range(0, len(idx), 2))
        out += data + b"\0" * (-len(data) % 4)
    return out


def mask_rows(img):
    out = b""
    for row in reversed(img):
        bits = 0
        data = bytearray()
        for i, c in enumerate(row):
            bits = (bits << 1) | (1 if c is None else 0)
            if i % 8 == 7:
                data.append(bits)
                bits = 0
        if len(row) % 8:
            data.append(bits << (8 - len(row) % 8))
        out += bytes(data) + b"\0" * (-len(data) % 4)
    return out


def palette_bytes(pal):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in pal)


def write_bmp(path, img, pal):
    h, w = len(img), len(img[0])
    pixels = dib_rows(img, pal, 8)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, len(pal), 0)
    colours = palette_bytes(pal)
    offset = 14 + len(info) + len(colours)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(head + info + colours + pixels)


def write_ico(path, images):
    """images: list of (rows, palette, bits per pixel)."""
    blobs = []
    for img, pal, bits in images:
        h, w = len(img), len(img[0])
        xor = dib_rows(img, pal, bits)
        andm = mask_rows(img)
        info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, bits, 0, len(xor) + len(andm), 0, 0, 0, 0)
        blobs.append((w, h, len(pal) if bits < 8 else 0, bits, info + palette_bytes(pal) + xor + andm))
    head = struct.pack("<HHH", 0, 1, len(blobs))
    offset = len(head) + 16 * len(blobs)
    entries, data = b"", b""
    for w, h, ncol, bits, blob in blobs:
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, ncol, 0, 1, bits, len(blob), offset + len(data))
        data += blob
    with open(path, "wb") as f:
        f.write(head + entries + data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src", "resources", "art")
    os.makedirs(out, exist_ok=True)
    write_ico(os.path.join(out, "62811CFG.ico"), [
        (draw_icon(32), PALETTE16, 4),
        (draw_icon(16), PALETTE16, 4),
        (draw_icon(48), PALETTE256, 8),
    ])
    write_bmp(os.path.join(out, "logo.bmp"), draw_logo(), PALETTE256)
    write_bmp(os.path.join(out, "alternate.bmp"), draw_alternate(), PALETTE256)


if __name__ == "__main__":
    main()
