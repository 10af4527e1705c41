#!/usr/bin/env python3
# Writes a large image for bench/big_images.sh, line by line, so that a
# 1 GB file needs no 1 GB in memory. The record (66 bytes) comes from a
# file made by tests/imagefiles/fault_images.py.
#   big_image.py srec PATH SIZE RECORD [lower|mixed]   an S-record text of about SIZE bytes:
#       S3 lines of 32 data bytes with the record in the middle; LF after every line
#       (canonical), or lower-case digits, or CR LF after every 16th line (mixed)
#   big_image.py raw PATH SIZE RECORD                  SIZE pseudo-random bytes, the record in the middle
import random
import sys

kind, path, size, record = sys.argv[1], sys.argv[2], int(sys.argv[3]), open(sys.argv[4], "rb").read()
variant = sys.argv[5] if len(sys.argv) > 5 else ""
rng = random.Random(size)

with open(path, "wb") as out:
    if kind == "raw":
        middle = size // 2
        left = middle
        while left:
            n = min(left, 1 << 24)
            out.write(rng.randbytes(n))
            left -= n
        out.write(record)
        left = size - middle - len(record)
        while left:
            n = min(left, 1 << 24)
            out.write(rng.randbytes(n))
            left -= n
    elif kind == "srec":
        data_size = size // 79 * 32
        block_at = data_size // 2 // 32 * 32 + 7
        chunk = rng.randbytes(1 << 20)
        # mixed: CR LF after every 16th line, LF after the others (the rewrite
        # ends every line as the first: with LF).
        other = "\r\n" if variant == "mixed" else "\n"
        lines = []
        for at in range(0, data_size, 32):
            data = bytearray(chunk[at % len(chunk):at % len(chunk) + 32])
            for i in range(max(block_at - at, 0), min(block_at + len(record) - at, 32)):
                data[i] = record[at + i - block_at]
            body = bytes([len(data) + 5]) + at.to_bytes(4, "big") + bytes(data)
            digits = (body + bytes([0xFF - sum(body) & 0xFF])).hex()
            lines.append("S3" + (digits if variant == "lower" else digits.upper()))
            if len(lines) == 4096:
                out.write("".join(line + (other if k % 16 == 15 else "\n")
                                  for k, line in enumerate(lines)).encode())
                lines = []
        lines.append("S70500000000FA")
        out.write("".join(line + (other if k % 16 == 15 else "\n")
                          for k, line in enumerate(lines)).encode())
    else:
        raise SystemExit("unknown kind " + kind)
