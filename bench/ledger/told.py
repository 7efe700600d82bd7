#!/usr/bin/env python3
"""The told-losses bench: damaged copies of real decks, and how many of them
lose a member without saying so.

    told.py make OUT DECK... [--samples N]
        Writes OUT/copies/*.odp and OUT/copies.json. For each DECK, with its
        central directory and with the file cut where the directory began:
        N copies with one bit flipped in a local header, N in member data
        (spread evenly), and N in the central directory (with it only); cuts
        at six places; and 512 foreign bytes (seeded noise) written over six
        places. The bit flipped in a byte goes round 0..7 with its offset.

    told.py count OUT TOOL FOLDER REPORT
        For every copy: the members of its deck that did not come back byte
        for byte under their name in FOLDER/TORVEX_<copy>.odp, and whether
        the report line (pelmark-cli --report) tells each of them: exit
        status 3 and a `lost` entry "name: why", or the file not repaired
        at all (exit status 1). A member whose name is nowhere left in the
        copy is told by an entry "(after byte N): ..." (the file ends
        inside a member, and what followed it is lost with its names). An untold member whose name is still in the
        copy's bytes (a local header or directory entry gives it) is counted
        apart: one that no witness left names cannot be told by name.
        Writes OUT/TOOL.json.

    told.py report OUT TOOL...
        Per tool and kind of damage: copies, copies losing a member, copies
        losing one untold (the figure to keep at 0), and copies that said
        they lost something while every member came back.
"""
import json
import random
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "faults"))
import faults  # noqa: E402


def spread(positions, count):
    if not positions or not count:
        return []
    step = len(positions) / count
    return [positions[int(i * step + step / 2)] for i in range(min(count, len(positions)))]


def make(out, decks, samples):
    out = Path(out)
    (out / "copies").mkdir(parents=True, exist_ok=True)
    listing = {}
    noise = random.Random(27)
    for deck in decks:
        deck = Path(deck)
        whole = deck.read_bytes()
        spans = faults.regions(whole)
        cd_start = min(b for b, e, k in spans if k == "central")
        for directory in (True, False):
            data = whole if directory else whole[:cd_start]
            tag = "" if directory else "-nocd"
            kept = [s for s in spans if directory or s[2] != "central"]
            places = {k: [p for b, e, kk in kept if kk == k for p in range(b, e)]
                      for k in ("local", "data", "central")}
            copies = []
            for kind in ("local", "data", "central"):
                for p in spread(places[kind], samples):
                    c = bytearray(data)
                    c[p] ^= 1 << (p % 8)
                    copies.append((f"bit-{kind}{tag}", f"{p}-{p % 8}", bytes(c)))
            for i in range(6):
                at = int(len(data) * (0.15 + 0.14 * i))
                copies.append((f"cut{tag}", f"{at}", data[:at]))
            for i in range(6):
                at = int((len(data) - 512) * (0.05 + 0.17 * i))
                c = bytearray(data)
                c[at:at + 512] = bytes(noise.randrange(256) for _ in range(512))
                copies.append((f"sector{tag}", f"{at}", bytes(c)))
            for kind, where, bytes_ in copies:
                name = f"{deck.stem}-{kind}-{where}"
                (out / "copies" / f"{name}.odp").write_bytes(bytes_)
                listing[name] = {"deck": str(deck), "kind": kind}
    (out / "copies.json").write_text(json.dumps(listing, indent=0))
    print(f"{len(listing)} copies of {len(decks)} decks in {out / 'copies'}")


def count(out, tool, folder, report_path):
    listing, decks = faults.load(out)
    reports = {}
    for line in Path(report_path).read_text().split("\n"):
        if not line:
            continue
        o = json.loads(line)
        reports[Path(o["input"]).stem] = o
    result = {}
    for name, entry in listing.items():
        members = decks[entry["deck"]]
        back = faults.back_from_package(Path(folder) / f"TORVEX_{name}.odp", members)
        missing = sorted(set(members) - set(back))
        o = reports.get(name, {"exit_status": None, "lost": []})
        told_names = {line.split(": ", 1)[0] for line in o["lost"]}
        # A file that ends inside a member says so ("(after byte N): ..."):
        # that tells every member whose name is nowhere left in the copy.
        told_rest = any(line.startswith("(after byte ") for line in o["lost"])
        copy = (Path(out) / "copies" / f"{name}.odp").read_bytes()
        if o["exit_status"] == 1:
            untold = []
        elif o["exit_status"] == 3:
            untold = [m for m in missing
                      if m not in told_names and not (told_rest and m.encode() not in copy)]
        else:
            untold = missing
        # An untold member whose name is nowhere in the damaged copy (no
        # local header, directory entry or stored manifest left to give it)
        # could not have been named by anything.
        witnessed = [m for m in untold if m.encode() in copy]
        result[name] = {"missing": missing, "untold": untold, "exit": o["exit_status"],
                        "lost": o["lost"], "untold_witnessed": witnessed}
    (Path(out) / f"{tool}.json").write_text(json.dumps(result, indent=0))


def report(out, tools, listing_wanted=False):
    listing, decks = faults.load(out)
    kinds = sorted({e["kind"] for e in listing.values()})
    print(f"{len(listing)} copies of {len(decks)} decks")
    print(f"{'tool':<10} {'kind':<18} {'copies':>7} {'losing':>7} {'untold':>7} "
          f"{'named in file':>14} {'false alarm':>12}")
    for tool in tools:
        result = json.loads((Path(out) / f"{tool}.json").read_text())
        for kind in kinds + ["all"]:
            names = [n for n, e in listing.items() if kind in ("all", e["kind"])]
            losing = sum(1 for n in names if result[n]["missing"])
            untold = sum(1 for n in names if result[n]["untold"])
            named = sum(1 for n in names if result[n].get("untold_witnessed"))
            alarm = sum(1 for n in names if not result[n]["missing"] and result[n]["exit"] == 3)
            print(f"{tool:<10} {kind:<18} {len(names):>7} {losing:>7} {untold:>7} {named:>14} "
                  f"{alarm:>12}")
        if listing_wanted:
            for n in sorted(result):
                r = result[n]
                if r["untold"]:
                    print(f"  {tool} untold {r['untold']} in {n} (exit {r['exit']}, lost {r['lost']})")


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    command, out = argv[1], argv[2]
    if command == "make":
        rest, samples = argv[3:], 12
        if "--samples" in rest:
            i = rest.index("--samples")
            samples = int(rest[i + 1])
            rest = rest[:i] + rest[i + 2:]
        make(out, rest, samples)
    elif command == "count":
        count(out, argv[3], argv[4], argv[5])
    elif command == "report":
        import os
        report(out, argv[3:], bool(os.environ.get("TOLD_LIST")))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
