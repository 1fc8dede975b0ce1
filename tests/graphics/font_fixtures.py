#!/usr/bin/python3
"""Writes the small font programs the font tests open into the folder named
by the first argument: made with fontTools, each with a square glyph "A"."""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection


def square(pen, size):
    pen.moveTo((10, 0))
    pen.lineTo((10, size))
    pen.lineTo((10 + size, size))
    pen.lineTo((10 + size, 0))
    pen.closePath()


def builder(family, units_per_em, advance, truetype):
    fb = FontBuilder(units_per_em, isTTF=truetype)
    fb.setupGlyphOrder([".notdef", "A"])
    fb.setupCharacterMap({0x41: "A"})
    metrics = {".notdef": (units_per_em // 2, 0), "A": (advance, 10)}
    size = units_per_em // 2
    if truetype:
        empty = TTGlyphPen(None).glyph()
        pen = TTGlyphPen(None)
        square(pen, size)
        fb.setupGlyf({".notdef": empty, "A": pen.glyph()})
    else:
        empty = T2CharStringPen(metrics[".notdef"][0], None)
        empty.endPath()
        pen = T2CharStringPen(advance, None)
        square(pen, size)
        fb.setupCFF(family, {"FullName": family}, {".notdef": empty.getCharString(),
                                                   "A": pen.getCharString()}, {})
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=units_per_em * 4 // 5, descent=-units_per_em // 5)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    return fb.font


def main(folder):
    builder("Square", 2048, 1229, True).save(f"{folder}/square-2048.ttf")
    # A bare CFF program, as documents embed them.
    cff = builder("SquareCFF", 1000, 600, False)
    with open(f"{folder}/square-1000.cff", "wb") as out:
        cff["CFF "].cff.compile(out, cff)
    for count in (2, 17):
        collection = TTCollection()
        collection.fonts = [builder(f"Face{index}", 1000, 500 + index, True)
                            for index in range(count)]
        collection.save(f"{folder}/faces-{count}.ttc")


if __name__ == "__main__":
    main(sys.argv[1])
