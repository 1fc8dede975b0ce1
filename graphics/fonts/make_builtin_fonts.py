#!/usr/bin/python3
"""Writes the engine's four built-in font programs from Debian's fonts.

  kovra-symbol.cff     bare CFF: the Symbol font's glyph names and encoding
  kovra-dingbats.cff   bare CFF: the ZapfDingbats font's glyph names and encoding
  kovra-sans.pfb       multiple-master Type 1, axes Weight 400-900, Width 300-700
  kovra-serif.pfb      the same over a serif source

Outlines come from fonts-dejavu-core (Bitstream Vera terms) and
fonts-liberation2 (SIL OFL 1.1); the licence texts lie beside this script.
The output is the same byte for byte on every run: no dates, fixed
encryption seed bytes.

  make_builtin_fonts.py --out DIR [--compare DIR]

Names that no source has a glyph for are left out and listed on stdout, one
line per font: "left out: FILE NAME=U+XXXX ..." ("?" when the name has no
Unicode value).
"""
import argparse
import filecmp
import io
import os
import sys

from fontTools import agl
from fontTools.encodings.MacRoman import MacRoman
from fontTools.encodings.StandardEncoding import StandardEncoding
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.basePen import BasePen
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

DEJAVU = "/usr/share/fonts/truetype/dejavu"
LIBERATION = "/usr/share/fonts/truetype/liberation2"
UNITS_PER_EM = 1000

# ---------------------------------------------------------------------------
# Encodings, typed from the PDF Reference's Appendix D.

SYMBOL_ENCODING = {
    0x20: "space", 0x21: "exclam", 0x22: "universal", 0x23: "numbersign",
    0x24: "existential", 0x25: "percent", 0x26: "ampersand", 0x27: "suchthat",
    0x28: "parenleft", 0x29: "parenright", 0x2A: "asteriskmath", 0x2B: "plus",
    0x2C: "comma", 0x2D: "minus", 0x2E: "period", 0x2F: "slash",
    0x30: "zero", 0x31: "one", 0x32: "two", 0x33: "three", 0x34: "four",
    0x35: "five", 0x36: "six", 0x37: "seven", 0x38: "eight", 0x39: "nine",
    0x3A: "colon", 0x3B: "semicolon", 0x3C: "less", 0x3D: "equal",
    0x3E: "greater", 0x3F: "question", 0x40: "congruent", 0x41: "Alpha",
    0x42: "Beta", 0x43: "Chi", 0x44: "Delta", 0x45: "Epsilon", 0x46: "Phi",
    0x47: "Gamma", 0x48: "Eta", 0x49: "Iota", 0x4A: "theta1", 0x4B: "Kappa",
    0x4C: "Lambda", 0x4D: "Mu", 0x4E: "Nu", 0x4F: "Omicron", 0x50: "Pi",
    0x51: "Theta", 0x52: "Rho", 0x53: "Sigma", 0x54: "Tau", 0x55: "Upsilon",
    0x56: "sigma1", 0x57: "Omega", 0x58: "Xi", 0x59: "Psi", 0x5A: "Zeta",
    0x5B: "bracketleft", 0x5C: "therefore", 0x5D: "bracketright",
    0x5E: "perpendicular", 0x5F: "underscore", 0x60: "radicalex",
    0x61: "alpha", 0x62: "beta", 0x63: "chi", 0x64: "delta", 0x65: "epsilon",
    0x66: "phi", 0x67: "gamma", 0x68: "eta", 0x69: "iota", 0x6A: "phi1",
    0x6B: "kappa", 0x6C: "lambda", 0x6D: "mu", 0x6E: "nu", 0x6F: "omicron",
    0x70: "pi", 0x71: "theta", 0x72: "rho", 0x73: "sigma", 0x74: "tau",
    0x75: "upsilon", 0x76: "omega1", 0x77: "omega", 0x78: "xi", 0x79: "psi",
    0x7A: "zeta", 0x7B: "braceleft", 0x7C: "bar", 0x7D: "braceright",
    0x7E: "similar",
    0xA0: "Euro", 0xA1: "Upsilon1", 0xA2: "minute", 0xA3: "lessequal",
    0xA4: "fraction", 0xA5: "infinity", 0xA6: "florin", 0xA7: "club",
    0xA8: "diamond", 0xA9: "heart", 0xAA: "spade", 0xAB: "arrowboth",
    0xAC: "arrowleft", 0xAD: "arrowup", 0xAE: "arrowright", 0xAF: "arrowdown",
    0xB0: "degree", 0xB1: "plusminus", 0xB2: "second", 0xB3: "greaterequal",
    0xB4: "multiply", 0xB5: "proportional", 0xB6: "partialdiff",
    0xB7: "bullet", 0xB8: "divide", 0xB9: "notequal", 0xBA: "equivalence",
    0xBB: "approxequal", 0xBC: "ellipsis", 0xBD: "arrowvertex",
    0xBE: "arrowhorizex", 0xBF: "carriagereturn", 0xC0: "aleph",
    0xC1: "Ifraktur", 0xC2: "Rfraktur", 0xC3: "weierstrass",
    0xC4: "circlemultiply", 0xC5: "circleplus", 0xC6: "emptyset",
    0xC7: "intersection", 0xC8: "union", 0xC9: "propersuperset",
    0xCA: "reflexsuperset", 0xCB: "notsubset", 0xCC: "propersubset",
    0xCD: "reflexsubset", 0xCE: "element", 0xCF: "notelement", 0xD0: "angle",
    0xD1: "gradient", 0xD2: "registerserif", 0xD3: "copyrightserif",
    0xD4: "trademarkserif", 0xD5: "product", 0xD6: "radical", 0xD7: "dotmath",
    0xD8: "logicalnot", 0xD9: "logicaland", 0xDA: "logicalor",
    0xDB: "arrowdblboth", 0xDC: "arrowdblleft", 0xDD: "arrowdblup",
    0xDE: "arrowdblright", 0xDF: "arrowdbldown", 0xE0: "lozenge",
    0xE1: "angleleft", 0xE2: "registersans", 0xE3: "copyrightsans",
    0xE4: "trademarksans", 0xE5: "summation", 0xE6: "parenlefttp",
    0xE7: "parenleftex", 0xE8: "parenleftbt", 0xE9: "bracketlefttp",
    0xEA: "bracketleftex", 0xEB: "bracketleftbt", 0xEC: "bracelefttp",
    0xED: "braceleftmid", 0xEE: "braceleftbt", 0xEF: "braceex",
    0xF1: "angleright", 0xF2: "integral", 0xF3: "integraltp",
    0xF4: "integralex", 0xF5: "integralbt", 0xF6: "parenrighttp",
    0xF7: "parenrightex", 0xF8: "parenrightbt", 0xF9: "bracketrighttp",
    0xFA: "bracketrightex", 0xFB: "bracketrightbt", 0xFC: "bracerighttp",
    0xFD: "bracerightmid", 0xFE: "bracerightbt",
}

# ZapfDingbats names by code, in runs of consecutive codes.
DINGBATS_RUNS = [
    (0x20, "space a1 a2 a202 a3 a4 a5 a119 a118 a117 a11 a12 a13 a14 a15 a16 "
           "a105 a17 a18 a19 a20 a21 a22 a23 a24 a25 a26 a27 a28 a6 a7 a8 a9 "
           "a10 a29 a30 a31 a32 a33 a34 a35 a36 a37 a38 a39 a40 a41 a42 a43 "
           "a44 a45 a46 a47 a48 a49 a50 a51 a52 a53 a54 a55 a56 a57 a58 a59 "
           "a60 a61 a62 a63 a64 a65 a66 a67 a68 a69 a70 a71 a72 a73 a74 a203 "
           "a75 a204 a76 a77 a78 a79 a81 a82 a83 a84 a97 a98 a99 a100"),
    (0x80, "a89 a90 a93 a94 a91 a92 a205 a85 a206 a86 a87 a88 a95 a96"),
    (0xA1, "a101 a102 a103 a104 a106 a107 a108 a112 a111 a110 a109 a120 a121 "
           "a122 a123 a124 a125 a126 a127 a128 a129 a130 a131 a132 a133 a134 "
           "a135 a136 a137 a138 a139 a140 a141 a142 a143 a144 a145 a146 a147 "
           "a148 a149 a150 a151 a152 a153 a154 a155 a156 a157 a158 a159 a160 "
           "a161 a163 a164 a196 a165 a192 a166 a167 a168 a169 a170 a171 a172 "
           "a173 a162 a174 a175 a176 a177 a178 a179 a193 a180 a199 a181 a200 "
           "a182"),
    (0xF1, "a201 a183 a184 a197 a185 a194 a198 a186 a195 a187 a188 a189 a190 "
           "a191"),
]

# The published ZapfDingbats list follows the Dingbats block of Unicode,
# except where the character had a code point elsewhere already.
DINGBATS_ELSEWHERE = {
    "a4": 0x260E, "a11": 0x261B, "a12": 0x261E, "a35": 0x2605, "a71": 0x25CF,
    "a73": 0x25A0, "a76": 0x25B2, "a77": 0x25BC, "a78": 0x25C6, "a81": 0x25D7,
    "a112": 0x2663, "a111": 0x2666, "a110": 0x2665, "a109": 0x2660,
    "a161": 0x2192, "a163": 0x2194, "a164": 0x2195,
}


def dingbats_encoding():
    encoding = {}
    for first, names in DINGBATS_RUNS:
        for offset, name in enumerate(names.split()):
            encoding[first + offset] = name
    return encoding


def dingbat_unicode(code, name):
    if name == "space":
        return 0x20
    if name in DINGBATS_ELSEWHERE:
        return DINGBATS_ELSEWHERE[name]
    if 0xAC <= code <= 0xB5:  # circled digits one to ten
        return 0x2460 + code - 0xAC
    if code < 0x80:
        return 0x2700 + code - 0x20
    if code < 0xA0:
        return 0x2768 + code - 0x80
    return 0x2700 + code - 0x40


def glyph_list_unicode(name):
    text = agl.toUnicode(name)
    return ord(text) if len(text) == 1 else None


# PDFDocEncoding's names outside Latin-1.
PDFDOC_EXTRA = (
    "breve caron circumflex dotaccent hungarumlaut ogonek ring tilde bullet "
    "dagger daggerdbl ellipsis emdash endash florin fraction guilsinglleft "
    "guilsinglright minus perthousand quotedblbase quotedblleft quotedblright "
    "quoteleft quoteright quotesinglbase trademark fi fl Lslash OE Scaron "
    "Ydieresis Zcaron dotlessi lslash oe scaron zcaron Euro").split()


def latin_text_names():
    """The glyph names of WinAnsi, MacRoman, Standard and PDFDoc, sorted."""
    printable = list(range(0x20, 0x7F)) + list(range(0x80, 0x100))
    names = {encoding[code] for encoding in (StandardEncoding, MacRoman) for code in printable}
    names |= set(PDFDOC_EXTRA)
    for code in range(0x20, 0x100):
        for codec in ("cp1252", "latin-1"):
            try:
                char = bytes([code]).decode(codec)
            except UnicodeDecodeError:
                continue
            if ord(char) >= 0x20 and ord(char) != 0x7F and ord(char) in agl.UV2AGL:
                names.add(agl.UV2AGL[ord(char)])
    names.discard(".notdef")
    return sorted(names)


# ---------------------------------------------------------------------------
# Source outlines.

class Source:
    """A Debian TrueType font, read by Unicode value."""

    def __init__(self, path):
        self.font = TTFont(path)
        self.cmap = self.font.getBestCmap()
        self.glyphs = self.font.getGlyphSet()
        self.metrics = self.font["hmtx"].metrics
        self.scale = UNITS_PER_EM / self.font["head"].unitsPerEm
        self.notice = " ".join(self.font["name"].getDebugName(0).split())

    def glyph_name(self, unicode):
        return self.cmap.get(unicode) if unicode is not None else None

    def advance(self, glyph_name):
        return round(self.metrics[glyph_name][0] * self.scale)

    def draw(self, glyph_name, pen):
        """Draws the glyph with its components resolved into outlines."""
        recording = DecomposingRecordingPen(self.glyphs)
        self.glyphs[glyph_name].draw(recording)
        recording.replay(pen)


def find_outline(sources, unicode):
    for source in sources:
        glyph_name = source.glyph_name(unicode)
        if glyph_name:
            return source, glyph_name
    return None, None


def describe_left_out(left_out):
    return " ".join(f"{name}=U+{unicode:04X}" if unicode is not None else f"{name}=?"
                    for name, unicode in left_out)


# ---------------------------------------------------------------------------
# The bare CFF programs.

def make_cff(font_name, full_name, notice, encoding, unicode_of, sources):
    charstrings = {}
    glyph_order = [".notdef"]
    empty = T2CharStringPen(0, None)
    empty.endPath()
    charstrings[".notdef"] = empty.getCharString()
    left_out = []
    built_in_encoding = [".notdef"] * 256
    for code in sorted(encoding):
        name = encoding[code]
        unicode = unicode_of(code, name)
        source, glyph_name = find_outline(sources, unicode)
        if not source:
            left_out.append((name, unicode))
            continue
        built_in_encoding[code] = name
        if name in charstrings:
            continue
        pen = T2CharStringPen(source.advance(glyph_name), None)
        source.draw(glyph_name, TransformPen(pen, (source.scale, 0, 0, source.scale, 0, 0)))
        charstrings[name] = pen.getCharString()
        glyph_order.append(name)

    builder = FontBuilder(UNITS_PER_EM, isTTF=False)
    builder.setupGlyphOrder(glyph_order)
    builder.setupCFF(font_name, {"FullName": full_name, "FamilyName": full_name,
                                 "Notice": notice, "version": "1.0"},
                     charstrings, {})
    top = builder.font["CFF "].cff.topDictIndex[0]
    top.Encoding = built_in_encoding
    out = io.BytesIO()
    builder.font["CFF "].cff.compile(out, builder.font)
    return out.getvalue(), left_out


# ---------------------------------------------------------------------------
# Multiple-master Type 1 programs.

WEIGHT_RANGE = (400, 900)
WIDTH_RANGE = (300, 700)
BOLD_OFFSET = 40  # units the 900 master's outline moves outward
NARROW_SCALE = 0.75  # horizontal scale of the 300 master
# Masters by design position (weight, width): 0 (0,0), 1 (1,0), 2 (0,1), 3 (1,1).
MASTER_COUNT = 4


class ContourRecorder(BasePen):
    """Contours as lists of absolute points with their segment kinds, the
    quadratic curves raised to cubic ones."""

    def __init__(self):
        super().__init__(None)
        self.contours = []

    def _moveTo(self, point):
        self.contours.append([("move", [point])])

    def _lineTo(self, point):
        self.contours[-1].append(("line", [point]))

    def _curveToOne(self, c1, c2, point):
        self.contours[-1].append(("curve", [c1, c2, point]))

    def _closePath(self):
        pass

    _endPath = _closePath


def outward_offsets(points):
    """For each point of a counter-clockwise outer (clockwise inner)
    contour, the offset that moves it BOLD_OFFSET units away from the ink."""
    count = len(points)
    offsets = []
    for index, (x, y) in enumerate(points):
        dx = dy = 0.0
        for step in range(1, count):
            after = points[(index + step) % count]
            before = points[(index - step) % count]
            dx, dy = after[0] - before[0], after[1] - before[1]
            if dx or dy:
                break
        length = (dx * dx + dy * dy) ** 0.5
        if not length:
            offsets.append((0.0, 0.0))
            continue
        offsets.append((dy / length * BOLD_OFFSET, -dx / length * BOLD_OFFSET))
    return offsets


def master_contours(source, glyph_name):
    """The glyph's contours in the four masters, as (kind, points) lists
    whose points are integers; all masters have the same kinds and counts."""
    recorder = ContourRecorder()
    # Type 1 outer contours run counter-clockwise, TrueType's clockwise.
    source.draw(glyph_name, ReverseContourPen(recorder))
    masters = [[] for _ in range(MASTER_COUNT)]
    for contour in recorder.contours:
        flat = [point for _, points in contour for point in points]
        scaled = [(x * source.scale, y * source.scale) for x, y in flat]
        offsets = outward_offsets(scaled)
        regular = [(round(x), round(y)) for x, y in scaled]
        bold = [(round(x + ox), round(y + oy)) for (x, y), (ox, oy) in zip(scaled, offsets)]
        narrow_regular = [(round(x * NARROW_SCALE), y) for x, y in regular]
        narrow_bold = [(round(x * NARROW_SCALE), y) for x, y in bold]
        # The wide masters mirror the narrow ones about the source outline,
        # so that the middle of the width axis gives the source exactly.
        wide_regular = [(2 * x - nx, y) for (x, y), (nx, _) in zip(regular, narrow_regular)]
        wide_bold = [(2 * x - nx, y) for (x, y), (nx, _) in zip(bold, narrow_bold)]
        for master, points in enumerate((narrow_regular, narrow_bold, wide_regular, wide_bold)):
            rebuilt, at = [], 0
            for kind, segment in contour:
                rebuilt.append((kind, points[at:at + len(segment)]))
                at += len(segment)
            masters[master].append(rebuilt)
    return masters


def master_advances(source, glyph_name):
    advance = source.advance(glyph_name)
    narrow = round(advance * NARROW_SCALE)
    return [narrow, narrow, 2 * advance - narrow, 2 * advance - narrow]


class CharStringWriter:
    """Type 1 charstring bytes, blending values that differ between the
    masters through othersubrs 14 to 18."""

    OPERATORS = {"hsbw": [13], "rmoveto": [21], "rlineto": [5], "rrcurveto": [8],
                 "closepath": [9], "endchar": [14], "callothersubr": [12, 16],
                 "pop": [12, 17], "return": [11], "callsubr": [10]}
    BLEND_OTHERSUBR = {1: 14, 2: 15, 3: 16, 4: 17, 6: 18}

    def __init__(self):
        self.data = bytearray()

    def number(self, value):
        value = int(value)
        if -107 <= value <= 107:
            self.data.append(value + 139)
        elif 108 <= value <= 1131:
            value -= 108
            self.data += bytes([(value >> 8) + 247, value & 0xFF])
        elif -1131 <= value <= -108:
            value = -value - 108
            self.data += bytes([(value >> 8) + 251, value & 0xFF])
        else:
            self.data.append(255)
            self.data += (value & 0xFFFFFFFF).to_bytes(4, "big")

    def operator(self, name):
        self.data += bytes(self.OPERATORS[name])

    def values(self, per_master):
        """Pushes values given per master ([master][value]); blended in
        groups of at most three values, to stay well inside the stack."""
        count = len(per_master[0])
        for first in range(0, count, 3):
            group = [values[first:first + 3] for values in per_master]
            if all(values == group[0] for values in group):
                for value in group[0]:
                    self.number(value)
                continue
            base = group[0]
            for value in base:
                self.number(value)
            for index, value in enumerate(base):
                for master in range(1, MASTER_COUNT):
                    self.number(group[master][index] - value)
            self.number(len(base) * MASTER_COUNT)
            self.number(self.BLEND_OTHERSUBR[len(base)])
            self.operator("callothersubr")
            for _ in base:
                self.operator("pop")


def mm_charstring(advances, masters):
    writer = CharStringWriter()
    writer.number(0)
    writer.values([[advance] for advance in advances])
    writer.operator("hsbw")
    current = [(0, 0)] * MASTER_COUNT
    for contour_index in range(len(masters[0])):
        for segment_index, (kind, _) in enumerate(masters[0][contour_index]):
            relative = []
            for master in range(MASTER_COUNT):
                _, points = masters[master][contour_index][segment_index]
                values, (cx, cy) = [], current[master]
                for x, y in points:
                    values += [x - cx, y - cy]
                    cx, cy = x, y
                current[master] = (cx, cy)
                relative.append(values)
            writer.values(relative)
            writer.operator({"move": "rmoveto", "line": "rlineto", "curve": "rrcurveto"}[kind])
        writer.operator("closepath")
    writer.operator("endchar")
    return bytes(writer.data)


def encrypt(plain, key, seed):
    cipher = bytearray()
    for byte in seed + plain:
        encrypted = byte ^ (key >> 8)
        cipher.append(encrypted)
        key = ((encrypted + key) * 52845 + 22719) & 0xFFFF
    return bytes(cipher)


EEXEC_KEY = 55665
CHARSTRING_KEY = 4330
SEED = b"\0\0\0\0"  # fixed, for output that is the same on every run

# Normalises a design vector (weight width) to 0..1 on each axis, and turns
# it into the four masters' weights (1-w)(1-d), w(1-d), (1-w)d, wd.
NORMALIZE_DESIGN_VECTOR = ("{exch 400 sub 500 div exch 300 sub 400 div}")
CONVERT_DESIGN_VECTOR = ("{1 index 1 exch sub 1 index 1 exch sub 2 copy mul 5 1 roll "
                         "3 index mul 4 1 roll 1 index mul 3 1 roll mul}")


def ps_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def make_mm_type1(font_name, full_name, notice, source):
    glyphs = {}
    left_out = []
    bbox = [0, 0, 0, 0]
    for name in latin_text_names():
        unicode = glyph_list_unicode(name)
        source_glyph = source.glyph_name(unicode)
        if not source_glyph:
            left_out.append((name, unicode))
            continue
        masters = master_contours(source, source_glyph)
        for contours in masters:
            for contour in contours:
                for _, points in contour:
                    for x, y in points:
                        bbox = [min(bbox[0], x), min(bbox[1], y),
                                max(bbox[2], x), max(bbox[3], y)]
        glyphs[name] = mm_charstring(master_advances(source, source_glyph), masters)
    # The usual empty .notdef of zero width.
    notdef = CharStringWriter()
    for value in (0, 0):
        notdef.number(value)
    notdef.operator("hsbw")
    notdef.operator("endchar")
    glyphs = {".notdef": bytes(notdef.data), **glyphs}

    clear = "\n".join([
        f"%!PS-AdobeFont-1.0: {font_name} 001.000",
        f"%%Title: {font_name}",
        "14 dict begin",
        "/FontInfo 12 dict dup begin",
        "/version (001.000) readonly def",
        f"/Notice {ps_string(notice)} readonly def",
        f"/FullName ({full_name}) readonly def",
        f"/FamilyName ({full_name}) readonly def",
        "/Weight (All) readonly def",
        "/ItalicAngle 0 def",
        "/isFixedPitch false def",
        "/UnderlinePosition -100 def",
        "/UnderlineThickness 50 def",
        "/BlendDesignPositions [[0 0] [1 0] [0 1] [1 1]] def",
        f"/BlendDesignMap [[[{WEIGHT_RANGE[0]} 0] [{WEIGHT_RANGE[1]} 1]] "
        f"[[{WIDTH_RANGE[0]} 0] [{WIDTH_RANGE[1]} 1]]] def",
        "/BlendAxisTypes [/Weight /Width] def",
        "end readonly def",
        f"/FontName /{font_name} def",
        "/Encoding StandardEncoding def",
        "/PaintType 0 def",
        "/FontType 1 def",
        "/FontMatrix [0.001 0 0 0.001 0 0] readonly def",
        "/FontBBox {%d %d %d %d} readonly def" % tuple(bbox),
        # The design (400, 500): the regular weight at the source's width.
        "/WeightVector [0.5 0 0.5 0] def",
        f"/NormalizeDesignVector {NORMALIZE_DESIGN_VECTOR} bind def",
        f"/ConvertDesignVector {CONVERT_DESIGN_VECTOR} bind def",
        "currentdict end",
        "currentfile eexec",
        ""]).encode("ascii")

    private = io.BytesIO()
    private.write(b"dup /Private 10 dict dup begin\n"
                  b"/RD {string currentfile exch readstring pop} executeonly def\n"
                  b"/ND {noaccess def} executeonly def\n"
                  b"/NP {noaccess put} executeonly def\n"
                  b"/BlueValues [] def\n"
                  b"/MinFeature {16 16} def\n"
                  b"/password 5839 def\n"
                  b"/lenIV 4 def\n"
                  b"/OtherSubrs [" + b" {}" * 19 + b" ] ND\n")
    # The usual flex and hint-replacement subroutines.
    subrs = []
    for parts in ([3, 0, "callothersubr", "pop", "pop", "setcurrentpoint", "return"],
                  [0, 1, "callothersubr", "return"], [0, 2, "callothersubr", "return"],
                  ["return"]):
        writer = CharStringWriter()
        for part in parts:
            if isinstance(part, int):
                writer.number(part)
            elif part == "setcurrentpoint":
                writer.data += bytes([12, 33])
            else:
                writer.operator(part)
        subrs.append(bytes(writer.data))
    private.write(b"/Subrs %d array\n" % len(subrs))
    for index, subr in enumerate(subrs):
        data = encrypt(subr, CHARSTRING_KEY, SEED)
        private.write(b"dup %d %d RD " % (index, len(data)) + data + b" NP\n")
    private.write(b"ND\n2 index /CharStrings %d dict dup begin\n" % len(glyphs))
    for name, charstring in glyphs.items():
        data = encrypt(charstring, CHARSTRING_KEY, SEED)
        private.write(b"/%s %d RD " % (name.encode("ascii"), len(data)) + data + b" ND\n")
    private.write(b"end\nend\nreadonly put\nnoaccess put\n"
                  b"dup /FontName get exch definefont pop\n"
                  b"mark currentfile closefile\n")
    binary = encrypt(private.getvalue(), EEXEC_KEY, SEED)
    trailer = ("0" * 64 + "\n") * 8 + "cleartomark\n"

    pfb = bytearray()
    for kind, segment in ((1, clear), (2, binary), (1, trailer.encode("ascii"))):
        pfb += bytes([0x80, kind]) + len(segment).to_bytes(4, "little") + segment
    pfb += bytes([0x80, 3])
    return bytes(pfb), left_out


# ---------------------------------------------------------------------------

def credit(*sources):
    return ("Outlines derived from fonts under the licences shipped beside "
            "this font: " + " ".join(dict.fromkeys(source.notice for source in sources)))


def build_all():
    serif = Source(f"{DEJAVU}/DejaVuSerif.ttf")
    sans = Source(f"{DEJAVU}/DejaVuSans.ttf")
    liberation_sans = Source(f"{LIBERATION}/LiberationSans-Regular.ttf")
    liberation_serif = Source(f"{LIBERATION}/LiberationSerif-Regular.ttf")
    yield ("kovra-symbol.cff",) + make_cff(
        "KovraSymbol", "Kovra Symbol", credit(serif, sans), SYMBOL_ENCODING,
        lambda code, name: glyph_list_unicode(name), [serif, sans])
    yield ("kovra-dingbats.cff",) + make_cff(
        "KovraDingbats", "Kovra Dingbats", credit(sans), dingbats_encoding(),
        dingbat_unicode, [sans])
    yield ("kovra-sans.pfb",) + make_mm_type1(
        "KovraSans-MM", "Kovra Sans", credit(liberation_sans), liberation_sans)
    yield ("kovra-serif.pfb",) + make_mm_type1(
        "KovraSerif-MM", "Kovra Serif", credit(liberation_serif), liberation_serif)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True, help="folder to write the programs into")
    parser.add_argument("--compare", help="folder whose programs must equal the new ones")
    arguments = parser.parse_args()
    os.makedirs(arguments.out, exist_ok=True)
    names = []
    for name, data, left_out in build_all():
        with open(os.path.join(arguments.out, name), "wb") as out:
            out.write(data)
        names.append(name)
        if left_out:
            print(f"left out: {name} {describe_left_out(left_out)}")
    if arguments.compare:
        def same(name):
            committed = os.path.join(arguments.compare, name)
            return os.path.exists(committed) and filecmp.cmp(
                os.path.join(arguments.out, name), committed, shallow=False)
        changed = [name for name in names if not same(name)]
        if changed:
            print("changed: " + " ".join(changed))
            return 1
        print("unchanged")
    return 0


if __name__ == "__main__":
    sys.exit(main())
