#!/usr/bin/python3
"""Writes the font programs of the CID font tests into the folder named by
the first argument, made with fontTools at 1000 units per em. Glyph k (from
1) is a bar 100 × k units tall from x 50 to 450, so its box tells it apart:
  unicode.ttf  a (3,1) cmap: "/" 1, "\\" 2, "A" 3, U+3042 4, U+4E00 5
  sjis.ttf     a (3,2) cmap: 0x41 1, 0x82A0 2, and 843 (a CID) 5
  cids.cff     a bare CFF whose glyphs 1-5 stand for CIDs 1-5
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4

GLYPHS = [".notdef", "g1", "g2", "g3", "g4", "g5"]


def bar(pen, k):
    pen.moveTo((50, 0))
    pen.lineTo((50, 100 * k))
    pen.lineTo((450, 100 * k))
    pen.lineTo((450, 0))
    pen.closePath()


def builder(truetype, platform_encoding=1, mapping=None):
    fb = FontBuilder(1000, isTTF=truetype)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap({})
    table = cmap_format_4(4)
    table.platformID = 3
    table.platEncID = platform_encoding
    table.language = 0
    table.cmap = mapping or {}
    fb.font["cmap"].tables = [table]
    metrics = {name: (500 + 10 * k, 50) for k, name in enumerate(GLYPHS)}
    if truetype:
        glyphs = {".notdef": TTGlyphPen(None).glyph()}
        for k in range(1, len(GLYPHS)):
            pen = TTGlyphPen(None)
            bar(pen, k)
            glyphs[GLYPHS[k]] = pen.glyph()
        fb.setupGlyf(glyphs)
    else:
        charstrings = {}
        for k, name in enumerate(GLYPHS):
            pen = T2CharStringPen(metrics[name][0], None)
            if k:
                bar(pen, k)
            else:
                pen.endPath()
            charstrings[name] = pen.getCharString()
        fb.setupCFF("CidBars", {"FullName": "CidBars"}, charstrings, {})
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "CidBars", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    return fb.font


def main(folder):
    builder(True, 1, {0x2F: "g1", 0x5C: "g2", 0x41: "g3", 0x3042: "g4",
                      0x4E00: "g5"}).save(f"{folder}/unicode.ttf")
    builder(True, 2, {0x41: "g1", 0x82A0: "g2", 843: "g5"}).save(f"{folder}/sjis.ttf")
    font = builder(False)
    with open(f"{folder}/cids.cff", "wb") as out:
        out.write(font["CFF "].compile(font))


if __name__ == "__main__":
    main(sys.argv[1])
