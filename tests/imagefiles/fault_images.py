#!/usr/bin/env python3
# The images of the file-fault tests (file_faults.sh, file_faults_wine.sh,
# gui_full_disk.sh, durable_saves.sh): raw, S-record and PRC images with a
# record whose results after an edit are worked out here.
import random
import struct
import sys


def record(big, width):
    regs = bytes([0x00, 0x04, 0x20, 0x07, width // 8 - 1, 0xEF, 0, 0, 0, 0x01, 0x02, 0, 0, 0, 0, 0,
                  0, 0, 0, 0xFF, 0x03] + [0] * 11)
    order = ">" if big else "<"
    return (b"6281 HAL EXE\0\0\0\0" + struct.pack(order + "HH", 0x1234, 66) + regs +
            struct.pack(order + "IIIH", 6000, 0x000D0000, 0x00000046, 70))


def random_bytes(seed, n):
    """n pseudo-random bytes (the same for the same seed and n); past 256 MiB
    in pieces, as one call takes no more."""
    r = random.Random(seed)
    if n < 1 << 28:
        return r.randbytes(n)
    return b"".join(r.randbytes(min(1 << 24, n - i)) for i in range(0, n, 1 << 24))


def raw(size, at, width):
    """Pseudo-random bytes (the same for the same size) with the record at at."""
    b = bytearray(random.Random(size).randbytes(size))
    b[at:at + 66] = record(False, width)
    return bytes(b)


def srecord(data, header=b"qvd", end_line=False, lower=False):
    """S0, S3 lines of 32 bytes, S7; LF line ends, none after the last line
    unless end_line (which is what a rewrite adds); lower: the hex digits in
    lower case (a rewrite puts them in upper case)."""
    def line(kind, address, payload):
        if kind == "S0":
            body = bytes([len(payload) + 3]) + b"\0\0" + payload
        else:
            body = bytes([len(payload) + 5]) + struct.pack(">I", address) + payload
        digits = (body + bytes([0xFF - sum(body) & 0xFF])).hex()
        return kind + (digits if lower else digits.upper())
    lines = [line("S0", 0, header)]
    lines += [line("S3", a, data[a:a + 32]) for a in range(0, len(data), 32)]
    lines.append(line("S7", 0, b""))
    return ("\n".join(lines) + ("\n" if end_line else "")).encode()


def paged_srecord(size, at, width, end_line):
    """An S-record file of whole 4096-byte pages (before the line end a
    rewrite adds) over raw(n, at, width) for the first fitting n >= size."""
    for n in range(size, size + 8192):
        for h in range(1, 60):
            length = len(srecord(b"", b"q" * h)) + n // 32 * 79 + (n % 32 and 15 + 2 * (n % 32))
            if length % 4096 == 0:
                return srecord(raw(n, at, width), b"q" * h, end_line)
    raise SystemExit("no S-record file of whole pages found")


def literal_pieces(plain, n):
    """A section as literal pieces of n bytes and the closing 0x00: longer
    than what the encoder makes of the record's zero runs."""
    out = bytearray()
    for i in range(0, len(plain), n):
        piece = plain[i:i + n]
        out += bytes([0x80 + len(piece) - 1]) + piece
    return bytes(out) + b"\0"


def prc(misordered, big=0):
    """Code 0, code 1, DATA (the big-endian record in section 0), pref 0.
    misordered: the table keeps that order, but code 1's bytes lie behind
    the DATA resource's. big: a resource of that many pseudo-random bytes
    between DATA and pref, for a rewrite that moves them all."""
    section0 = b"QVD62811 globals" + record(True, 480) + b"tail of globals!"
    data = struct.pack(">I", 0x100)
    data += struct.pack(">I", 0xFFFFFF70) + literal_pieces(section0, 4)
    data += struct.pack(">I", 0xFFFFFFF0) + literal_pieces(b"\x12\x34\x56\x78", 4)
    data += struct.pack(">I", 0) + b"\0"
    data += bytes(4)
    table = [(b"code", 0, struct.pack(">II", 0x24, 0x100)),
             (b"code", 1, bytes.fromhex("4e560000487a000a4e4f4e5e4e75") * 4),
             (b"data", 0, data),
             (b"pref", 0, bytes.fromhex("001e0000100000001000"))]
    if big:
        table.insert(3, (b"tbmp", 1000, random_bytes(big, big)))
    placed = [table[0], table[2], table[1]] + table[3:] if misordered else table
    header = bytearray(78)
    header[0:10] = b"FaultTests"
    header[60:68] = b"applQvdF"
    struct.pack_into(">H", header, 76, len(table))
    offset = 78 + 10 * len(table) + 2
    where = {}
    for kind, rid, contents in placed:
        where[kind, rid] = offset
        offset += len(contents)
    entries = b"".join(kind + struct.pack(">HI", rid, where[kind, rid]) for kind, rid, _ in table)
    return bytes(header) + entries + b"\0\0" + b"".join(c for _, _, c in placed)


# KIND PATH ARGS: raw SIZE AT [WIDTH] | srec SIZE AT [WIDTH [END_LINE [LOWER]]] |
# paged-srec SIZE AT [WIDTH [END_LINE]] | prc [MISORDERED [BIG]]
kind, path = sys.argv[1], sys.argv[2]
a = [int(x, 0) for x in sys.argv[3:]] + [0] * 5
width = a[2] or 480
if kind == "raw":
    out = raw(a[0], a[1], width)
elif kind == "srec":
    out = srecord(raw(a[0], a[1], width), end_line=a[3] == 1, lower=a[4] == 1)
elif kind == "paged-srec":
    out = paged_srecord(a[0], a[1], width, a[3] == 1)
elif kind == "prc":
    out = prc(a[0] == 1, a[1])
else:
    raise SystemExit("unknown image kind " + kind)
with open(path, "wb") as f:
    f.write(out)
