#!/usr/bin/env python3
"""Writes a package of N local headers that hold nothing after one stored
`mimetype`, which the scan meets and leaves out. KIND is
  empty    stored members named "e" with sizes 0 (the default)
  folder   folder entries named "d/"
  deflate  Deflate members named "z.xml" with sizes 0 and no descriptor
Usage: make_headers.py OUT N [KIND]"""
import struct
import sys
import zlib

out, count = sys.argv[1], int(sys.argv[2])
kind = sys.argv[3] if len(sys.argv) > 3 else "empty"
mimetype = b"application/vnd.oasis.opendocument.presentation"


def local(name, data, crc, method=0):
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0, crc, len(data), len(data),
                       len(name), 0) + name + data


headers = {"empty": local(b"e", b"", 0), "folder": local(b"d/", b"", 0),
           "deflate": local(b"z.xml", b"", 0, 8)}
with open(out, "wb") as f:
    f.write(local(b"mimetype", mimetype, zlib.crc32(mimetype)))
    chunk = headers[kind] * 100000
    for _ in range(count // 100000):
        f.write(chunk)
    f.write(headers[kind] * (count % 100000))
