#!/usr/bin/env python3
"""Reads an exported register CSV with Python's own csv module.

Prints the 32 register values as "NN VV" lines in register order, or an
error and exit status 1 when the file is not 16 rows of 6 fields after its
header."""
import csv
import sys

with open(sys.argv[1], newline='') as f:
    rows = list(csv.reader(f))
registers = [r for r in rows if len(r) == 6]
if len(registers) != 16 or rows[-16:] != registers:
    sys.exit('expected the last 16 rows to hold 6 fields each, got %d such rows' % len(registers))
values = {}
for n, row in enumerate(registers):
    fields = [x.strip() for x in row]
    for index, value, description in (fields[0:3], fields[3:6]):
        if not (index.endswith('h') and value.endswith('h') and description):
            sys.exit('row %d: unexpected fields %r' % (n, row))
        values[int(index[:-1], 16)] = int(value[:-1], 16)
    if int(fields[0][:-1], 16) != n or int(fields[3][:-1], 16) != n + 16:
        sys.exit('row %d holds registers %s and %s' % (n, fields[0], fields[3]))
for index in range(32):
    print('%02X %02X' % (index, values[index]))
