#!/usr/bin/python3
"""Prints "name advance" for each glyph name read from stdin: the advance of
that name's character (Adobe Glyph List) in the TrueType font named by the
first argument, in thousandths of an em, rounded. Names the font lacks are
skipped."""
import sys

from fontTools import agl
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
cmap = font.getBestCmap()
advances = font["hmtx"].metrics
units_per_em = font["head"].unitsPerEm
for name in sys.stdin.read().split():
    text = agl.toUnicode(name)
    glyph = cmap.get(ord(text)) if len(text) == 1 else None
    if glyph:
        print(name, round(advances[glyph][0] * 1000 / units_per_em))
