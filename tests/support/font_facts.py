#!/usr/bin/python3
"""Prints what fontTools reads of the font file named by the first argument,
as JSON: its size, whether it is a collection, and per face the offset of
its table directory, its Windows English family name, the first range of
OS/2 code-page bits and each table's offset and length."""
import json
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.sfnt import readTTCHeader


def face_facts(path, index, offset):
    font = TTFont(path, fontNumber=index, lazy=True)
    name = font["name"].getName(1, 3, 1, 0x409)
    os2 = font["OS/2"] if "OS/2" in font else None
    return {
        "offset": offset,
        "family": name.toUnicode() if name else "",
        "code_pages": os2.ulCodePageRange1 if os2 is not None and os2.version >= 1 else 0,
        "tables": {tag: [entry.offset, entry.length] for tag, entry in font.reader.tables.items()},
    }


def main():
    path = sys.argv[1]
    with open(path, "rb") as file:
        collection = file.read(4) == b"ttcf"
        offsets = list(readTTCHeader(file).offsetTable) if collection else [0]
    print(json.dumps({
        "size": os.path.getsize(path),
        "collection": collection,
        "faces": [face_facts(path, i if collection else -1, offset)
                  for i, offset in enumerate(offsets)],
    }))


if __name__ == "__main__":
    main()
