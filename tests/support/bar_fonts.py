#!/usr/bin/python3
"""Writes the font programs of the font tests into the folder named by the
first argument, made with fontTools. Every glyph is a bar whose height tells
it apart: glyph n is (n + 1) * 100 units high, so a drawn or measured glyph
shows which one a code was mapped to.

TrueType fonts have 2048 units per em and advance 1229 (600 thousandths);
their charmaps are chosen per file, and each charmap sends "A" to another
glyph:
  (3,1) Unicode: U+0041 -> A, U+20AC -> Euro, U+0061 -> a, U+0067 -> g
  (3,0) symbol:  U+F041 -> B, U+F080 -> Euro
  (1,0) Roman:   0x41 -> C
Bare CFF fonts have 1000 units per em, named glyphs and no charmap of their
own beyond the standard encoding. TrueType fonts name their glyphs (post
format 2), but for bars-roman.ttf: FreeType would make a Unicode charmap of
its names."""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

GLYPHS = [".notdef", "space", "A", "B", "C", "Euro", "a", "g", "bullet"]
CHARMAPS = {
    (3, 1): {0x20: "space", 0x41: "A", 0x20AC: "Euro", 0x61: "a", 0x67: "g", 0x2022: "bullet"},
    (3, 0): {0xF020: "space", 0xF041: "B", 0xF080: "Euro"},
    (1, 0): {0x20: "space", 0x41: "C"},
}


def bar(pen, height, width):
    pen.moveTo((50, 0))
    pen.lineTo((50, height))
    pen.lineTo((50 + width, height))
    pen.lineTo((50 + width, 0))
    pen.closePath()


def height_of(index, units_per_em):
    return (index + 1) * 100 * units_per_em // 2048


def truetype(charmaps, glyph_names=True):
    fb = FontBuilder(2048, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    glyphs = {}
    for index, name in enumerate(GLYPHS):
        pen = TTGlyphPen(None)
        if name not in (".notdef", "space"):
            bar(pen, height_of(index, 2048), 400)
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (1229, 50) for name in GLYPHS})
    fb.setupHorizontalHeader(ascent=1600, descent=-448)
    fb.setupNameTable({"familyName": "Bars", "styleName": "Regular"})
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = []
    for platform, encoding in charmaps:
        subtable = CmapSubtable.newSubtable(4)
        subtable.platformID, subtable.platEncID, subtable.language = platform, encoding, 0
        subtable.cmap = dict(CHARMAPS[(platform, encoding)])
        cmap.tables.append(subtable)
    fb.font["cmap"] = cmap
    fb.setupOS2()
    fb.setupPost(keepGlyphNames=glyph_names)
    return fb.font


def bare_cff(path):
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(GLYPHS)
    charstrings = {}
    for index, name in enumerate(GLYPHS):
        pen = T2CharStringPen(600, None)
        if name not in (".notdef", "space"):
            bar(pen, height_of(index, 1000), 200)
        charstrings[name] = pen.getCharString()
    fb.setupCFF("BarsCFF", {"FullName": "BarsCFF"}, charstrings, {})
    fb.setupCharacterMap({})
    fb.setupHorizontalMetrics({name: (600, 50) for name in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "BarsCFF", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    with open(path, "wb") as out:
        fb.font["CFF "].cff.compile(out, fb.font)


def main(folder):
    for name, charmaps in {
        "unicode": [(3, 1)],
        "symbol": [(3, 0)],
        "roman": [(1, 0)],
        "unicode-symbol": [(3, 0), (3, 1)],
        "unicode-roman": [(1, 0), (3, 1)],
        "symbol-roman": [(1, 0), (3, 0)],
    }.items():
        truetype(charmaps, name != "roman").save(f"{folder}/bars-{name}.ttf")
    bare_cff(f"{folder}/bars.cff")


if __name__ == "__main__":
    main(sys.argv[1])
