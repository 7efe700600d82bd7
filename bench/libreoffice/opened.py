#!/usr/bin/env python3
"""What LibreOffice shows of a flat presentation (.fodp): the slides, their
texts and pictures, one line. opened.py FILE.fodp"""
import sys
import xml.etree.ElementTree as ET

NS = {"draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
      "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0"}
root = ET.parse(sys.argv[1]).getroot()
pages = root.findall(".//draw:page", NS)
texts = ["".join(p.itertext()) for p in pages]
images = len(root.findall(".//draw:image", NS))
import hashlib
print(len(pages), images, hashlib.sha1("\n".join(texts).encode()).hexdigest()[:12])
