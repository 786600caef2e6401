#!/usr/bin/env python3
"""Lists the rows that are still whole on the table leaf pages of a (damaged) database file.

Written apart from the program's own page reader, to check it: every page of the file is looked
at, whatever the b-trees say; the pages of the freelist are left out.  A row is given to a table
by its number of fields and the empty record-number field (Company 16 fields, number first;
Employee 17, number second; Vehicle 24, number third).

Usage: leaf_scan.py FILE [PAGE_SIZE]; the page size given is used when the file's header is
destroyed (and the freelist, which the header leads to, is then unknown).

Output: one line per row, "<table> <rowid>", sorted.
"""
import struct
import sys

SHAPES = {16: ("Company", 0), 17: ("Employee", 1), 24: ("Vehicle", 2)}


def varint(buf, at, end):
    value = 0
    for i in range(9):
        if at + i >= end:
            raise ValueError("varint runs past its area")
        b = buf[at + i]
        if i == 8:
            return (value << 8) | b, at + 9
        value = (value << 7) | (b & 0x7F)
        if b < 0x80:
            return value, at + i + 1
    raise ValueError("unreachable")


def serial_length(t):
    if t < 12:
        if t in (10, 11):
            raise ValueError("reserved serial type")
        return (0, 1, 2, 3, 4, 6, 8, 8, 0, 0)[t]
    return (t - 12) // 2


def fields(payload):
    size, at = varint(payload, 0, len(payload))
    if size > len(payload) or size < at:
        raise ValueError("bad header size")
    types = []
    while at < size:
        t, at = varint(payload, at, size)
        types.append(t)
    if size + sum(serial_length(t) for t in types) != len(payload):
        raise ValueError("record length does not add up")
    return types


def main(path, given_page_size=None):
    data = open(path, "rb").read()
    header_whole = data[:16] == b"SQLite format 3\0"
    if header_whole:
        page_size = struct.unpack(">H", data[16:18])[0]
        if page_size == 1:
            page_size = 65536
        usable = page_size - data[20]
    else:
        page_size = usable = given_page_size
        if not page_size:
            return
    pages = len(data) // page_size

    def page(n):
        return data[(n - 1) * page_size:n * page_size]

    free = set()
    trunk, trunks = struct.unpack(">I", data[32:36])[0] if header_whole else 0, set()
    while 2 <= trunk <= pages and trunk not in trunks:
        trunks.add(trunk)
        free.add(trunk)
        p = page(trunk)
        count = struct.unpack(">I", p[4:8])[0]
        if count > usable // 4 - 2:
            break
        free.update(struct.unpack(">I", p[8 + 4 * k:12 + 4 * k])[0] for k in range(count))
        trunk = struct.unpack(">I", p[0:4])[0]

    max_local = usable - 35
    min_local = (usable - 12) * 32 // 255 - 23
    found = set()
    for n in range(1, pages + 1):
        if n in free:
            continue
        p = page(n)
        h = 100 if n == 1 else 0
        if p[h] != 0x0D:
            continue
        cells = struct.unpack(">H", p[h + 3:h + 5])[0]
        if h + 8 + 2 * cells > usable:
            continue
        for i in range(cells):
            at = struct.unpack(">H", p[h + 8 + 2 * i:h + 10 + 2 * i])[0]
            try:
                if at >= usable:
                    raise ValueError("cell outside the page")
                size, at = varint(p, at, usable)
                rowid, at = varint(p, at, usable)
                if rowid >= 1 << 63:
                    rowid -= 1 << 64
                local = size
                if size > max_local:
                    local = min_local + (size - min_local) % (usable - 4)
                    if local > max_local:
                        local = min_local
                if at + local + (4 if local < size else 0) > usable:
                    raise ValueError("cell runs past the page")
                payload = bytearray(p[at:at + local])
                nxt = struct.unpack(">I", p[at + local:at + local + 4])[0] if local < size else 0
                while len(payload) < size:
                    if not 2 <= nxt <= pages:
                        raise ValueError("overflow page out of range")
                    o = page(nxt)
                    payload += o[4:4 + min(usable - 4, size - len(payload))]
                    nxt = struct.unpack(">I", o[0:4])[0]
                types = fields(bytes(payload))
            except (ValueError, struct.error):
                continue
            shape = SHAPES.get(len(types))
            if shape and types[shape[1]] == 0:
                found.add((shape[0], rowid))
    for table, rowid in sorted(found):
        print(table, rowid)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else None)
