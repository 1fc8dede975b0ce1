#!/usr/bin/python3
"""Writes tiny installed-font stand-ins into the folder named by the first
argument, made with fontTools: faces with chosen family names, weights,
italic flags, OS/2 code-page bits, localized names and Macintosh PostScript
names, a CFF-based face and a two-face collection. Each face has one
square glyph "a"."""
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection
from fontTools.ttLib.tables.O_S_2f_2 import Panose

UNITS_PER_EM = 1000

# Code-page bits of the OS/2 table.
LATIN1 = 1 << 0
LATIN2 = 1 << 1
CYRILLIC = 1 << 2
JAPANESE = 1 << 17
SIMPLIFIED_CHINESE = 1 << 18
KOREAN = 1 << 19
SYMBOL = 1 << 31


def square(pen):
    pen.moveTo((50, 0))
    pen.lineTo((50, 500))
    pen.lineTo((450, 500))
    pen.lineTo((450, 0))
    pen.closePath()


def build(family, postscript, weight=400, italic=False, code_pages=LATIN1,
          localized=None, cff=False, serif=False):
    fb = FontBuilder(UNITS_PER_EM, isTTF=not cff)
    fb.setupGlyphOrder([".notdef", "a"])
    fb.setupCharacterMap({0x61: "a"})
    if cff:
        empty = T2CharStringPen(500, None)
        empty.endPath()
        pen = T2CharStringPen(500, None)
        square(pen)
        fb.setupCFF(postscript, {"FullName": family},
                    {".notdef": empty.getCharString(), "a": pen.getCharString()}, {})
    else:
        pen = TTGlyphPen(None)
        square(pen)
        fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "a": pen.glyph()})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "a": (500, 50)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    style = ("Bold " if weight >= 700 else "") + ("Italic" if italic else "")
    style = style.strip() or "Regular"
    names = {"familyName": {"en": family, **(localized or {})},
             "styleName": style, "psName": postscript}
    fb.setupNameTable(names, mac=True)
    selection = (0x20 if weight >= 700 else 0) | (0x01 if italic else 0) or 0x40
    panose = Panose()
    for field in ("bFamilyType", "bSerifStyle", "bWeight", "bProportion", "bContrast",
                  "bStrokeVariation", "bArmStyle", "bLetterForm", "bMidline", "bXHeight"):
        setattr(panose, field, 0)
    panose.bFamilyType = 2
    panose.bSerifStyle = 2 if serif else 11
    fb.setupOS2(usWeightClass=weight, fsSelection=selection, ulCodePageRange1=code_pages,
                version=4, panose=panose)
    fb.setupPost()
    fb.setupHead(macStyle=(1 if weight >= 700 else 0) | (2 if italic else 0))
    return fb.font


FACES = {
    "times.ttf": dict(family="Times New Roman", postscript="TimesNewRomanPSMT",
                      code_pages=LATIN1 | LATIN2 | CYRILLIC, serif=True),
    "timesbd.ttf": dict(family="Times New Roman", postscript="TimesNewRomanPS-BoldMT",
                        weight=700, code_pages=LATIN1 | LATIN2 | CYRILLIC, serif=True),
    "msgothic.ttf": dict(family="MS PGothic", postscript="MS-PGothic",
                         code_pages=LATIN1 | JAPANESE),
    "msmincho.ttf": dict(family="MS PMincho", postscript="MS-PMincho",
                         code_pages=LATIN1 | JAPANESE, serif=True),
    "simsun.ttf": dict(family="SimSun", postscript="SimSun", code_pages=LATIN1 | SIMPLIFIED_CHINESE),
    "simhei.ttf": dict(family="SimHei", postscript="SimHei", code_pages=LATIN1 | SIMPLIFIED_CHINESE),
    "kaiti.ttf": dict(family="KaiTi_GB2312", postscript="KaiTi_GB2312",
                      code_pages=SIMPLIFIED_CHINESE),
    "fangsong.ttf": dict(family="FangSong_GB2312", postscript="FangSong_GB2312",
                         code_pages=SIMPLIFIED_CHINESE),
    "gulim.ttf": dict(family="Gulim", postscript="Gulim", code_pages=LATIN1 | KOREAN),
    "shiken.ttf": dict(family="Shiken Mincho", postscript="ShikenMincho-Regular",
                       code_pages=JAPANESE, localized={"ja": "\u8a66\u9a13\u660e\u671d"},
                       serif=True),
    "symbolic.ttf": dict(family="Kovra Pi", postscript="KovraPi", code_pages=SYMBOL),
    "cffsans.otf": dict(family="Kovra Cff Sans", postscript="KovraCffSans", cff=True),
}

PAIR = [dict(family="Kovra Pair Serif", postscript="KovraPairSerif", serif=True),
        dict(family="Kovra Pair Sans", postscript="KovraPairSans")]


def main():
    folder = sys.argv[1]
    for name, face in FACES.items():
        build(**face).save(os.path.join(folder, name))
    collection = TTCollection()
    collection.fonts = [build(**face) for face in PAIR]
    collection.save(os.path.join(folder, "pair.ttc"))


if __name__ == "__main__":
    main()
