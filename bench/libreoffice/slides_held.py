#!/usr/bin/env python3
"""How many slides a damaged presentation still holds whole, for salvage_and_open.sh.

    slides_held.py INTACT.odp KIND [AT]

KIND and AT as damage_content.py takes them. The intact deck's content.xml
stream is inflated here with every output byte marked unknown when a bit of
the symbol that made it lies in the damaged bytes (or the header of its block
does), or when it was copied from an unknown byte. A slide is held whole when
none of its bytes is unknown. This is the most any repair can keep without
writing text that is not in the file, even knowing where decoding can start
again and how much was lost. Prints that count.
"""
import re
import sys
import zipfile

from damage_content import ZEROED_BYTES, content_data, damage_offset

LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83,
               99, 115, 131, 163, 195, 227, 258]
LENGTH_EXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]
DISTANCE_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]
DISTANCE_EXTRA = [0, 0, 0, 0] + [n for n in range(1, 14) for _ in (0, 1)]
CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]


class Bits:
    def __init__(self, data):
        self.data, self.at = data, 0

    def get(self, count):
        value = 0
        for i in range(count):
            value |= ((self.data[self.at >> 3] >> (self.at & 7)) & 1) << i
            self.at += 1
        return value


def huffman(lengths):
    counts = [0] * 16
    for n in lengths:
        counts[n] += 1
    counts[0] = 0
    code, first = 0, [0] * 16
    for n in range(1, 16):
        code = (code + counts[n - 1]) << 1
        first[n] = code
    table = {}
    for symbol, n in enumerate(lengths):
        if n:
            table[(n, first[n])] = symbol
            first[n] += 1
    return table


def decode(bits, table):
    code = n = 0
    while True:
        code, n = (code << 1) | bits.get(1), n + 1
        if (n, code) in table:
            return table[(n, code)]


def unknown_bytes(data, lost_from, lost_to):
    """The inflated stream and, for each byte, whether it is unknown."""
    bits, out, unknown = Bits(data), bytearray(), bytearray()

    def lost(first_bit):  # whether bits first_bit .. bits.at touch the lost bytes
        return lost_from * 8 < bits.at and first_bit < lost_to * 8

    last = False
    while not last:
        header = bits.at
        last, kind = bits.get(1), bits.get(2)
        if kind == 0:
            bits.at = (bits.at + 7) & ~7
            length = bits.get(16)
            bits.get(16)
            for _ in range(length):
                start = bits.at
                out.append(bits.get(8))
                unknown.append(lost(start))
            continue
        if kind == 1:
            literals, distances = huffman([8] * 144 + [9] * 112 + [7] * 24 + [8] * 8), huffman([5] * 30)
        else:
            nlit, ndist, ncode = bits.get(5) + 257, bits.get(5) + 1, bits.get(4) + 4
            code_lengths = [0] * 19
            for i in range(ncode):
                code_lengths[CODE_LENGTH_ORDER[i]] = bits.get(3)
            codes, lengths = huffman(code_lengths), []
            while len(lengths) < nlit + ndist:
                s = decode(bits, codes)
                if s < 16:
                    lengths.append(s)
                elif s == 16:
                    lengths += [lengths[-1]] * (3 + bits.get(2))
                elif s == 17:
                    lengths += [0] * (3 + bits.get(3))
                else:
                    lengths += [0] * (11 + bits.get(7))
            literals, distances = huffman(lengths[:nlit]), huffman(lengths[nlit:])
        header_lost = lost(header)
        while True:
            start = bits.at
            symbol = decode(bits, literals)
            if symbol == 256:
                break
            if symbol < 256:
                out.append(symbol)
                unknown.append(header_lost or lost(start))
                continue
            symbol -= 257
            length = LENGTH_BASE[symbol] + bits.get(LENGTH_EXTRA[symbol])
            d = decode(bits, distances)
            distance = DISTANCE_BASE[d] + bits.get(DISTANCE_EXTRA[d])
            copied_lost = header_lost or lost(start)
            for _ in range(length):
                out.append(out[-distance])
                unknown.append(copied_lost or unknown[-distance])
    return bytes(out), unknown


def main():
    src, kind = sys.argv[1], sys.argv[2]
    at = float(sys.argv[3]) if len(sys.argv) > 3 else 0.5
    _, _, start, end = content_data(src)
    data = open(src, "rb").read()[start:end]
    # The damage as damage_content.py makes it, counted from the data's start.
    pos = damage_offset(start, end, at) - start
    parts = kind.split("+")
    if "cut" in parts:
        lost = (pos, len(data))
    elif "zero" in parts:
        lost = (pos, pos + ZEROED_BYTES)
    else:  # a flipped bit is put right, a lost header found again
        lost = (len(data), len(data))
    out, unknown = unknown_bytes(data, *lost)
    assert out == zipfile.ZipFile(src).read("content.xml"), "the tracing inflater went wrong"
    starts = [m.start() for m in re.finditer(rb"<draw:page[ >]", out)]
    ends = [m.end() for m in re.finditer(rb"</draw:page>", out)]
    print(sum(1 for s, t in zip(starts, ends) if not any(unknown[s:t])))


if __name__ == "__main__":
    main()
