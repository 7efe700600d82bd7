#!/usr/bin/env python3
"""Writes a zip package of N small flat members, byte by byte (no zip
library, nothing of this project): a stored mimetype, then N deflated XML
members of about 200 bytes, then the central directory.

    make_flat.py OUT.odp N distinct|same

`distinct` names them m0000001.xml, m0000002.xml, ...; `same` gives every
one the name m.xml, so that each replaces the one before it on
extraction. Their bytes differ from member to member either way."""
import struct
import sys
import zlib

out, count, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
assert kind in ("distinct", "same")
MIME = b"application/vnd.oasis.opendocument.presentation"


def body(i):
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-meta '
            b'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0">'
            b'<office:meta>member %d of %d</office:meta></office:document-meta>\n' % (i, count))


def deflate(data):
    c = zlib.compressobj(8, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


central = []
offset = 0
with open(out, "wb") as f:
    def member(name, data, method):
        global offset
        crc = zlib.crc32(data)
        packed = deflate(data) if method == 8 else data
        f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, crc,
                            len(packed), len(data), len(name), 0) + name + packed)
        central.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0,
                                   0x21, crc, len(packed), len(data), len(name), 0, 0, 0, 0,
                                   0x81A40000, offset) + name)
        offset += 30 + len(name) + len(packed)

    member(b"mimetype", MIME, 0)
    for i in range(1, count + 1):
        name = b"m.xml" if kind == "same" else b"m%07d.xml" % i
        member(name, body(i), 8)
    directory = b"".join(central)
    f.write(directory)
    entries = len(central)
    if entries >= 0xFFFF or offset >= 0xFFFFFFFF:
        # zip64 end record and locator, then the end record with its markers
        f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, entries, entries,
                            len(directory), offset))
        f.write(struct.pack("<IIQI", 0x07064B50, 0, offset + len(directory), 1))
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0))
    else:
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries, entries, len(directory),
                            offset, 0))
