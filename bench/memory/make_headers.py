#!/usr/bin/env python3
"""Writes a package of N local headers that hold nothing after one stored
`mimetype`, which the scan meets and leaves out. KIND is
  empty    stored members named "e" with sizes 0 (the default)
  folder   folder entries named "d/"
  deflate  Deflate members named "z.xml" with sizes 0 and no descriptor
and with DIRECTORY given ("directory"), a central directory that names
every header and its end record follow.
Usage: make_headers.py OUT N [KIND [directory]]"""
import struct
import sys
import zlib

out, count = sys.argv[1], int(sys.argv[2])
kind = sys.argv[3] if len(sys.argv) > 3 else "empty"
directory = len(sys.argv) > 4 and sys.argv[4] == "directory"
mimetype = b"application/vnd.oasis.opendocument.presentation"


def local(name, data, crc, method=0):
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, crc, len(data), len(data),
                       len(name), 0) + name + data


def central(name, size, crc, offset, method=0):
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0, crc, size, size,
                       len(name), 0, 0, 0, 0, 0, offset) + name


names = {"empty": (b"e", 0), "folder": (b"d/", 0), "deflate": (b"z.xml", 8)}
name, method = names[kind]
header = local(name, b"", 0, method)
first = local(b"mimetype", mimetype, zlib.crc32(mimetype))


def repeated(f, make, n):
    for start in range(0, n, 100000):
        f.write(b"".join(make(i) for i in range(start, min(n, start + 100000))))


with open(out, "wb") as f:
    f.write(first)
    repeated(f, lambda i: header, count)
    if directory:
        start = f.tell()
        f.write(central(b"mimetype", len(mimetype), zlib.crc32(mimetype), 0))
        repeated(f, lambda i: central(name, 0, 0, len(first) + i * len(header), method), count)
        size = f.tell() - start
        entries = count + 1
        if entries >= 0xFFFF:  # the counts go in zip64 end records
            end64 = f.tell()
            f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, entries, entries, size,
                                start))
            f.write(struct.pack("<IIQI", 0x07064B50, 0, end64, 1))
            entries = 0xFFFF
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, size, start, 0))
