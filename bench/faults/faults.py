#!/usr/bin/env python3
"""The single-fault bench: copies of intact decks with one bit flipped each,
and how many of their members each tool gives back byte for byte.

    faults.py make OUT DECK... [--data N] [--no-directory]
        Writes OUT/copies/*.odp: for every byte of every local header, data
        descriptor and the central directory (with its end records) of each
        DECK, one copy with one bit of that byte flipped, and N more copies
        (default 24 per deck) with a bit flipped in member data, spread evenly
        over it. The bit flipped in a byte goes round 0..7 with the byte's
        offset. OUT/copies.json lists every copy: its deck, where the bit is
        and what kind of byte it is. With --no-directory, every copy ends
        where the central directory began (no witness but the local headers
        and descriptors), and no byte of the directory is flipped.

    faults.py count OUT TOOL FOLDER [PREFIX]
        For every copy, the members of its deck found in what TOOL gave back
        (FOLDER/<PREFIX><copy name>.odp, a package, or FOLDER/<copy name>/, a
        folder of extracted files) with the same name and the same bytes.
        Writes OUT/TOOL.json.

    faults.py zipfile OUT
        Python's zipfile as a peer: reads every member of every copy by its
        name (CRC-32 checked); writes OUT/zipfile.json.

    faults.py report OUT TOOL...
        Members back per tool and kind of fault, and the copies that lost any.
"""
import json
import os
import struct
import sys
import zipfile
import zlib
from pathlib import Path

LOCAL, CENTRAL, END, END64, LOCATOR64, DESCRIPTOR = (
    b"PK\x03\x04", b"PK\x01\x02", b"PK\x05\x06", b"PK\x06\x06", b"PK\x06\x07", b"PK\x07\x08")


def members_of(deck):
    """Name -> bytes of every member of an intact deck that is not a folder."""
    with zipfile.ZipFile(deck) as z:
        return {i.filename: z.read(i) for i in z.infolist() if not i.filename.endswith("/")}


def regions(data):
    """(begin, end, kind) of the local headers, descriptors, central directory
    and member data of an intact package, read from its central directory."""
    end = data.rfind(END)
    cd_size, cd_offset = struct.unpack_from("<II", data, end + 12)
    cd_start = cd_offset
    if data.rfind(LOCATOR64, 0, end) >= 0:
        cd_start = min(cd_start, data.rfind(END64, 0, end))
    out = [(cd_start, len(data), "central")]
    at = cd_offset
    while data[at:at + 4] == CENTRAL:
        flags, method = struct.unpack_from("<HH", data, at + 8)
        csize = struct.unpack_from("<I", data, at + 20)[0]
        n, e, c = struct.unpack_from("<HHH", data, at + 28)
        offset = struct.unpack_from("<I", data, at + 42)[0]
        at += 46 + n + e + c
        ln, le = struct.unpack_from("<HH", data, offset + 26)
        data_start = offset + 30 + ln + le
        out.append((offset, data_start, "local"))
        if csize:
            out.append((data_start, data_start + csize, "data"))
        if flags & 8:
            d = data_start + csize
            length = 16 if data[d:d + 4] == DESCRIPTOR else 12
            out.append((d, d + length, "descriptor"))
    return out


def make(out, decks, data_samples, no_directory=False):
    out = Path(out)
    (out / "copies").mkdir(parents=True, exist_ok=True)
    listing = {}
    for deck in decks:
        deck = Path(deck)
        data = deck.read_bytes()
        stem = deck.stem
        places = []
        spans = regions(data)
        if no_directory:
            data = data[:min(b for b, e, k in spans if k == "central")]
            spans = [s for s in spans if s[2] != "central"]
        for begin, end, kind in spans:
            if kind != "data":
                places += [(p, kind) for p in range(begin, end)]
        data_bytes = [p for begin, end, kind in spans if kind == "data" for p in range(begin, end)]
        if data_bytes and data_samples:
            step = len(data_bytes) / data_samples
            places += [(data_bytes[int(i * step + step / 2)], "data") for i in range(data_samples)]
        for position, kind in places:
            bit = position % 8
            copy = bytearray(data)
            copy[position] ^= 1 << bit
            name = f"{stem}-{position}-{bit}"
            (out / "copies" / f"{name}.odp").write_bytes(copy)
            listing[name] = {"deck": str(deck), "position": position, "bit": bit, "kind": kind}
    (out / "copies.json").write_text(json.dumps(listing, indent=0))
    print(f"{len(listing)} copies of {len(decks)} decks in {out / 'copies'}")


def load(out):
    listing = json.loads((Path(out) / "copies.json").read_text())
    decks = {}
    for entry in listing.values():
        if entry["deck"] not in decks:
            decks[entry["deck"]] = members_of(entry["deck"])
    return listing, decks


def back_from_package(path, members):
    """Members found byte for byte in the package at `path` (its own
    CRC-32 not trusted: the bytes are compared)."""
    try:
        with zipfile.ZipFile(path) as z:
            got = {}
            for info in z.infolist():
                try:
                    got[info.filename] = z.read(info)
                except Exception:
                    pass
    except Exception:
        return []
    return [name for name, data in members.items() if got.get(name) == data]


def back_from_folder(path, members):
    back = []
    for name, data in members.items():
        f = Path(path) / name
        try:
            if f.is_file() and f.read_bytes() == data:
                back.append(name)
        except OSError:
            pass
    return back


def count(out, tool, folder, prefix=""):
    listing, decks = load(out)
    result = {}
    for name, entry in listing.items():
        members = decks[entry["deck"]]
        package = Path(folder) / f"{prefix}{name}.odp"
        if package.is_file():
            back = back_from_package(package, members)
        elif (Path(folder) / name).is_dir():
            back = back_from_folder(Path(folder) / name, members)
        else:
            back = []
        result[name] = sorted(set(members) - set(back))
    (Path(out) / f"{tool}.json").write_text(json.dumps(result, indent=0))


def zipfile_peer(out):
    listing, decks = load(out)
    result = {}
    for name in listing:
        members = decks[listing[name]["deck"]]
        back = []
        try:
            with zipfile.ZipFile(Path(out) / "copies" / f"{name}.odp") as z:
                for member, data in members.items():
                    try:
                        if z.read(member) == data:
                            back.append(member)
                    except Exception:
                        pass
        except Exception:
            pass
        result[name] = sorted(set(members) - set(back))
    (Path(out) / "zipfile.json").write_text(json.dumps(result, indent=0))


def report(out, tools):
    listing, decks = load(out)
    kinds = ["local", "descriptor", "central", "data"]
    print(f"{len(listing)} copies of {len(decks)} decks, "
          f"{sum(len(decks[e['deck']]) for e in listing.values())} members in all")
    header = f"{'tool':<10} {'kind':<11} {'copies':>7} {'members':>8} {'lost':>6} {'copies losing':>14}"
    print(header)
    for tool in tools:
        lost = json.loads((Path(out) / f"{tool}.json").read_text())
        for kind in kinds + ["all"]:
            names = [n for n, e in listing.items() if kind in ("all", e["kind"])]
            if not names:
                continue
            members = sum(len(decks[listing[n]["deck"]]) for n in names)
            lost_members = sum(len(lost.get(n, decks[listing[n]["deck"]])) for n in names)
            losing = sum(1 for n in names if lost.get(n, ["?"]))
            print(f"{tool:<10} {kind:<11} {len(names):>7} {members:>8} {lost_members:>6} {losing:>14}")
    if len(tools) and os.environ.get("FAULTS_LIST"):
        lost = json.loads((Path(out) / f"{tools[0]}.json").read_text())
        for n in sorted(lost):
            if lost[n]:
                e = listing[n]
                print(f"{tools[0]} lost {lost[n]} in {n} ({e['kind']})")


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    command, out = argv[1], argv[2]
    if command == "make":
        decks, samples, no_directory = [], 24, False
        rest = argv[3:]
        while rest:
            if rest[0] == "--data":
                samples = int(rest[1])
                rest = rest[2:]
            elif rest[0] == "--no-directory":
                no_directory = True
                rest.pop(0)
            else:
                decks.append(rest.pop(0))
        make(out, decks, samples, no_directory)
    elif command == "count":
        count(out, argv[3], argv[4], argv[5] if len(argv) > 5 else "")
    elif command == "zipfile":
        zipfile_peer(out)
    elif command == "report":
        report(out, argv[3:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
