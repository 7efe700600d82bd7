#!/usr/bin/env python3
"""Writes one trap: a small package a stranger could send, made to cost a
repair more than its size would have it cost. Every trap starts with a
stored mimetype and a small deflated content.xml, then fills up to about
SIZE bytes with its KIND:

  chain       stored members, each claiming to reach past the next
  dispute     small members, each named otherwise by its central entry
  swallow     a stored member whose claim swallows many named stored members
              and ends inside the central directory that names them
  headers     nothing but plausible local headers, each claiming 64 KiB
  descriptors Deflate members behind data descriptors (sizes 0 in their headers)
  inner       one whole stored member whose bytes hold plausible headers,
              each claiming to the end of the file
  case        one-byte members whose central entries name them in upper case
  overlap     one Deflate member of 4 KiB of zeros, and a central directory
              whose entries all point at it under names of their own
  million     a central directory whose entries point into one stored member,
              each at an offset of its own (SIZE 50M gives a million)
  nested      stored members inside each other's claims, each reaching to the end
  deck        no trap: a whole presentation of pictures with its manifest and
              central directory, the plain repair the traps are weighed against

Usage: make_trap.py OUT KIND SIZE   (SIZE in bytes, or with a K or M suffix)"""
import struct
import sys
import zlib

MIMETYPE = b"application/vnd.oasis.opendocument.presentation"
CONTENT = (b'<?xml version="1.0" encoding="UTF-8"?>\n'
           b'<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
           b' xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" office:version="1.2">'
           b'<office:body><office:presentation><draw:page draw:name="page1"/></office:presentation>'
           b'</office:body></office:document-content>')


def deflate(data):
    c = zlib.compressobj(8, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def local(name, data, crc=None, method=0, csize=None, usize=None, flags=0):
    crc = zlib.crc32(data) if crc is None else crc
    csize = len(data) if csize is None else csize
    usize = len(data) if usize is None else usize
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0, 0x21, crc, csize, usize,
                       len(name), 0) + name


def central(name, offset, crc, csize, usize, method=0):
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0x21, crc, csize,
                       usize, len(name), 0, 0, 0, 0, 0, offset) + name


def end_record(count, start, size):
    out = b""
    if count >= 0xFFFF:
        end64 = start + size
        out += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, size, start)
        out += struct.pack("<IIQI", 0x07064B50, 0, end64, 1)
        count = 0xFFFF
    return out + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, size, start, 0)


def head():
    packed = deflate(CONTENT)
    out = bytearray(local(b"mimetype", MIMETYPE) + MIMETYPE)
    out += local(b"content.xml", packed, zlib.crc32(CONTENT), 8, len(packed), len(CONTENT)) + packed
    return out


def filler(i, n):
    """n bytes that differ from member to member and hold no signature."""
    return bytes((i * 7 + k * 13) % 251 for k in range(n)).replace(b"PK", b"Pk")


def chain(out, size):
    i = 0
    while len(out) < size:
        data = filler(i, 200)
        out += local(b"c%d.bin" % i, data, csize=3 * len(data), usize=3 * len(data)) + data
        i += 1


def dispute(out, size):
    placed = []
    i = 0
    while len(out) + 70 * len(placed) < size:
        data = filler(i, 8)
        placed.append((b"renamed%d.xml" % i, len(out), zlib.crc32(data), len(data)))
        out += local(b"m%d.xml" % i, data) + data
        i += 1
    start = len(out)
    for name, at, crc, n in placed:
        out += central(name, at, crc, n, n)
    out += end_record(len(placed), start, len(out) - start)


def swallow(out, size):
    inner = bytearray()
    placed = []
    start = len(out) + len(local(b"big.bin", b""))
    i = 0
    while start + len(inner) + 110 * (i + 1) < size:
        data = filler(i, 60)
        name = b"s%d.txt" % i
        placed.append((name, start + len(inner), zlib.crc32(data), len(data)))
        inner += local(name, data) + data
        i += 1
    # The claim ends a few bytes into the central directory that names
    # every member it swallowed.
    claim = len(inner) + 7
    out += local(b"big.bin", b"", crc=0x12345678, csize=claim, usize=claim) + inner
    directory = len(out)
    for name, at, crc, n in placed:
        out += central(name, at, crc, n, n)
    out += end_record(len(placed), directory, len(out) - directory)


def headers(out, size):
    while len(out) < size:
        out += local(b"h.xml", b"", crc=0, method=0, csize=65536, usize=65536)


def descriptors(out, size):
    i = 0
    while len(out) < size:
        text = b"<t>%d</t>" % i + filler(i, 40)
        packed = deflate(text)
        out += local(b"d%d.xml" % i, b"", crc=0, method=8, csize=0, usize=0, flags=8) + packed
        out += struct.pack("<IIII", 0x08074B50, zlib.crc32(text), len(packed), len(text))
        i += 1


def inner(out, size):
    body = bytearray()
    outer_header = len(local(b"outer.bin", b""))
    end = size
    start = len(out) + outer_header
    while start + len(body) + 40 < end:
        here = start + len(body)
        name = b"i.xml"
        claim = end - (here + 30 + len(name))
        body += local(name, b"", crc=0, method=0, csize=claim, usize=claim)
    body += b"\0" * (end - start - len(body))
    out += local(b"outer.bin", bytes(body)) + body


def case(out, size):
    placed = []
    i = 0
    while len(out) + 60 * len(placed) < size:
        name = b"f%d.txt" % i
        data = bytes([65 + i % 26])
        placed.append((name, len(out), zlib.crc32(data)))
        out += local(name, data) + data
        i += 1
    start = len(out)
    for name, at, crc in placed:
        out += central(name.upper(), at, crc, 1, 1)
    out += end_record(len(placed), start, len(out) - start)


def overlap(out, size):
    zeros = b"\0" * 4096
    packed = deflate(zeros)
    at = len(out)
    out += local(b"z.bin", packed, zlib.crc32(zeros), 8, len(packed), len(zeros)) + packed
    start, entries = len(out), 0
    while len(out) < size:
        out += central(b"o%d.bin" % entries, at, zlib.crc32(zeros), 8, len(packed), len(zeros))
        entries += 1
    out += end_record(entries, start, len(out) - start)


def million(out, size):
    count = max(1, (size - len(out)) // 60)
    data = filler(1, count)
    at = len(out)
    out += local(b"one.bin", data) + data
    start = len(out)
    pieces = []
    for k in range(count):
        pieces.append(central(b"m%d" % k, at + k, 0, 1, 1))
        if len(pieces) == 100000:
            out += b"".join(pieces)
            pieces = []
    out += b"".join(pieces)
    out += end_record(count, start, len(out) - start)


def nested(out, size):
    name = b"n.xml"
    step = 30 + len(name) + 16
    at = len(out)
    while at + step < size:
        claim = size - (at + 30 + len(name))
        out += local(name, b"", crc=0, method=0, csize=claim, usize=claim) + filler(at, 16)
        at = len(out)
    out += b"\0" * (size - len(out))


def deck(out, size):
    placed = [(b"mimetype", 0, zlib.crc32(MIMETYPE), len(MIMETYPE), len(MIMETYPE), 0)]
    packed = deflate(CONTENT)
    placed.append((b"content.xml", len(local(b"mimetype", MIMETYPE) + MIMETYPE), zlib.crc32(CONTENT),
                   len(packed), len(CONTENT), 8))
    pictures = []
    i = 0
    while len(out) + 256 * 1024 + 4096 < size:
        # Photographs hardly deflate: bytes that do not repeat.
        data = bytes(zlib.crc32(b"%d-%d" % (i, k)) & 0xFF for k in range(64 * 1024)) * 4
        name = b"Pictures/p%d.jpg" % i
        placed.append((name, len(out), zlib.crc32(data), len(data), len(data), 0))
        out += local(name, data) + data
        pictures.append(name)
        i += 1
    manifest = (b'<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest xmlns:manifest='
                b'"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
                b'<manifest:file-entry manifest:full-path="/" manifest:media-type="' + MIMETYPE +
                b'"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type='
                b'"text/xml"/>' + b"".join(b'<manifest:file-entry manifest:full-path="' + p +
                                           b'" manifest:media-type="image/jpeg"/>' for p in pictures) +
                b"</manifest:manifest>")
    name = b"META-INF/manifest.xml"
    packed = deflate(manifest)
    placed.append((name, len(out), zlib.crc32(manifest), len(packed), len(manifest), 8))
    out += local(name, packed, zlib.crc32(manifest), 8, len(packed), len(manifest)) + packed
    start = len(out)
    for name, at, crc, csize, usize, method in placed:
        out += central(name, at, crc, csize, usize, method)
    out += end_record(len(placed), start, len(out) - start)


KINDS = {f.__name__: f for f in (chain, dispute, swallow, headers, descriptors, inner, case,
                                 overlap, million, nested, deck)}


def parse_size(text):
    scale = {"K": 1 << 10, "M": 1 << 20}.get(text[-1].upper(), 1)
    return int(text.rstrip("KkMm")) * scale


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[2] not in KINDS:
        sys.exit(__doc__)
    data = head()
    KINDS[sys.argv[2]](data, parse_size(sys.argv[3]))
    with open(sys.argv[1], "wb") as f:
        f.write(data)
