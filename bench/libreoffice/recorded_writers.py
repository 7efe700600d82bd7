#!/usr/bin/env python3
"""Two packages written the way other zip writers write them, from one deck:

    recorded_writers.py DECK.odp OUT_FOLDER

- OUT/every-picture-deflated.odp: every member but mimetype deflated, and
  the first picture padded after its end (readers ignore the bytes after a
  PNG's end) until its Deflate stream is exactly as long as it is: equal
  sizes with method 8. A picture that deflates well never gets there: it is
  replaced by a noise PNG of about its size, so padded.
- OUT/stored-behind-descriptors.odp: every member stored with bit 3 set, its
  local header's CRC-32 and sizes 0, a data descriptor after its bytes, and
  the central directory with the real values (as some writers do).

Prints, for each, the members and their bytes' SHA-1 (the members the
repaired package must give back byte for byte) to OUT/<name>.members.
"""
import hashlib
import random
import struct
import sys
import zipfile
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "samples"))
from make_sample import png  # noqa: E402  (the sample's own PNG writer)


def members_of(deck):
    with zipfile.ZipFile(deck) as z:
        return [(i.filename, z.read(i.filename)) for i in z.infolist()]


def deflated_length(data, level):
    c = zlib.compressobj(level, zlib.DEFLATED, -15)
    return len(c.compress(data) + c.flush())


def noise_png(width, height, seed):
    """A PNG of noise: its bytes hardly deflate at all."""
    rnd = random.Random(seed)
    return png(width, height, lambda x, y: (rnd.randrange(256), rnd.randrange(256),
                                            rnd.randrange(256)))


def padded_to_own_length(data, level=6):
    """`data` with zeros after it (after a PNG's end, which readers ignore),
    so that it deflates to its own length; None when none does."""
    for pad in range(0, 1 << 12):
        d = data + b"\0" * pad
        if deflated_length(d, level) == len(d):
            return d
    return None


def own_length_picture(data):
    """The picture itself when it can be padded to deflate to its own
    length, else a noise PNG of about its size so padded (a compressible
    picture never deflates to its own length)."""
    padded = padded_to_own_length(data)
    if padded:
        return padded
    side = max(8, int((len(data) / 3) ** 0.5))
    for seed in range(64):
        padded = padded_to_own_length(noise_png(side, side, seed))
        if padded:
            return padded
    raise SystemExit("no picture deflates to its own length")


def every_picture_deflated(members, out):
    pictures = [n for n, _ in members if n.startswith("Pictures/")]
    if not pictures:
        raise SystemExit("the deck has no picture")
    first = pictures[0]
    result = []
    with zipfile.ZipFile(out, "w") as z:
        for name, data in members:
            if name == first:
                data = own_length_picture(data)
            method = zipfile.ZIP_STORED if name == "mimetype" else zipfile.ZIP_DEFLATED
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), data, compress_type=method,
                       compresslevel=6)
            result.append((name, data))
    with zipfile.ZipFile(out) as z:
        info = z.getinfo(first)
        assert info.compress_type == 8 and info.compress_size == info.file_size, info
    return result


def stored_behind_descriptors(members, out):
    body, central = bytearray(), bytearray()
    for name, data in members:
        n = name.encode()
        crc = zlib.crc32(data)
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 8, 0, 0, 0x21, 0, 0, 0, len(n), 0)
        body += n + data
        body += struct.pack("<IIII", 0x08074B50, crc, len(data), len(data))
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 8, 0, 0, 0x21, crc,
                               len(data), len(data), len(n), 0, 0, 0, 0, 0, offset)
        central += n
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(central),
                      len(body), 0)
    Path(out).write_bytes(bytes(body + central + end))
    return members


def main():
    deck, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    members = [(n, d) for n, d in members_of(deck) if not n.endswith("/")]
    for name, make in (("every-picture-deflated", every_picture_deflated),
                       ("stored-behind-descriptors", stored_behind_descriptors)):
        written = make(members, out / f"{name}.odp")
        with open(out / f"{name}.members", "w") as f:
            for n, d in written:
                f.write(f"{hashlib.sha1(d).hexdigest()} {n}\n")
        print(out / f"{name}.odp")


if __name__ == "__main__":
    main()
