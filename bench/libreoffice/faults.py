#!/usr/bin/env python3
"""Gives a package written by LibreOffice the faults other producers leave,
one package per fault: faults.py SOURCE.odp OUTDIR"""
import re
import sys
import zipfile

src, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(src) as z:
    members = [(i, z.read(i.filename)) for i in z.infolist()]


def write(name, items, mimetype_last=False):
    with zipfile.ZipFile(f"{out}/{name}.odp", "w") as z:
        ordered = list(items)
        if mimetype_last:
            ordered = [m for m in ordered if m[0] != "mimetype"] + [m for m in ordered if m[0] == "mimetype"]
        for name_, data, method in ordered:
            z.writestr(zipfile.ZipInfo(name_, (2020, 1, 1, 0, 0, 0)), data, compress_type=method)


def plain():
    return [(i.filename, d, i.compress_type) for i, d in members]


def replace(items, name, fn):
    return [(n, fn(d) if n == name else d, m) for n, d, m in items]


write("stray-member", plain() + [("stray.txt", b"added by an archiver", zipfile.ZIP_DEFLATED)])
write("manifest-names-missing",
      replace(plain(), "META-INF/manifest.xml",
              lambda d: d.replace(b"</manifest:manifest>",
                                  b' <manifest:file-entry manifest:full-path="Pictures/gone.png" '
                                  b'manifest:media-type="image/png"/>\n <manifest:file-entry '
                                  b'manifest:full-path="gone.xml" manifest:media-type="text/xml"/>\n'
                                  b"</manifest:manifest>")))
write("mimetype-deflated-last",
      [(n, d, zipfile.ZIP_DEFLATED if n == "mimetype" else m) for n, d, m in plain()],
      mimetype_last=True)
write("undeclared-prefix",
      replace(plain(), "content.xml",
              lambda d: re.sub(rb' xmlns:presentation="[^"]*"', b"", d, count=1)))
def ampersand(text):
    return lambda d: re.sub(rb"(<text:p(?: [^>/]*)?>)", rb"\1" + text, d, count=1)


write("unescaped-ampersand", replace(plain(), "content.xml", ampersand(b"Tom & Jerry ")))
# What the producer meant: LibreOffice must show this text after the repair.
write("expected/unescaped-ampersand", replace(plain(), "content.xml", ampersand(b"Tom &amp; Jerry ")))
write("cut-back-xml",
      replace(plain(), "content.xml", lambda d: d[: len(d) * 7 // 10]))
