#!/usr/bin/python3
"""Writes image fixtures and what a reader must make of them.

    image_fixtures.py OUTDIR

Every fixture NAME gets its file in OUTDIR and a line in OUTDIR/manifest.txt:

    NAME FILE FORMAT DEPTH PALETTE WIDTH HEIGHT CHECK

FORMAT is the imaging library's pixel format (hex), DEPTH the bits per pixel
of the loaded bitmap, PALETTE the entries of the file's palette. CHECK says
how pixels are compared: "exact" against OUTDIR/NAME.bgra (4 bytes B, G, R,
A per pixel, rows top-down), "near" against the same within JPEG's loss,
"djpeg" against djpeg's output. The Python imaging library writes most
files; the kinds it cannot write (4- and 16-bit, run-length and top-down BMP,
bit fields, 2-, 4- and 16-bit PNG, Adam7) are written here by hand.
"""

import io
import random
import struct
import sys
import zlib

from PIL import Image

WIDTH, HEIGHT = 13, 17  # odd sizes: rows need padding, interlacing passes are uneven

ONE_BIT, INDEXED, RGB24, ARGB32 = 0x30101, 0x30803, 0x21808, 0x26200A


def rng(name):
    return random.Random(name)


def colours(name, count):
    r = rng(name)
    return [(r.randrange(256), r.randrange(256), r.randrange(256)) for _ in range(count)]


def indices(name, count, width=WIDTH, height=HEIGHT):
    r = rng(name + "-indices")
    return [[r.randrange(count) for _ in range(width)] for _ in range(height)]


class Fixtures:
    def __init__(self, folder):
        self.folder = folder
        self.manifest = []

    def add(self, name, extension, data, fmt, depth, palette, rows, check="exact"):
        """rows: top-down lists of (r, g, b, a); None for a "djpeg" check."""
        file_name = name + "." + extension
        with open(f"{self.folder}/{file_name}", "wb") as out:
            out.write(data)
        height = len(rows) if rows else HEIGHT
        width = len(rows[0]) if rows else WIDTH
        if rows:
            with open(f"{self.folder}/{name}.bgra", "wb") as out:
                for row in rows:
                    out.write(bytes(v for (r, g, b, a) in row for v in (b, g, r, a)))
        self.manifest.append(
            f"{name} {file_name} {fmt:x} {depth} {palette} {width} {height} {check}")

    def write_manifest(self):
        with open(f"{self.folder}/manifest.txt", "w") as out:
            out.write("\n".join(self.manifest) + "\n")


def saved(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


def opaque(rgb_rows):
    return [[(r, g, b, 255) for (r, g, b) in row] for row in rgb_rows]


def palette_image(name, count, width=WIDTH, height=HEIGHT):
    table = colours(name, count)
    idx = indices(name, count, width, height)
    image = Image.new("P", (width, height))
    image.putpalette([v for c in table for v in c])
    image.putdata([i for row in idx for i in row])
    return image, table, idx


def bilevel_image(name):
    r = rng(name)
    bits = [r.randrange(2) for _ in range(WIDTH * HEIGHT)]
    image = Image.new("1", (WIDTH, HEIGHT))
    image.putdata([b * 255 for b in bits])
    rows = [[(255, 255, 255, 255) if bits[y * WIDTH + x] else (0, 0, 0, 255)
             for x in range(WIDTH)] for y in range(HEIGHT)]
    return image, rows


def rgb_image(name, mode="RGB"):
    r = rng(name)
    bands = len(mode)
    pixels = [tuple(r.randrange(256) for _ in range(bands)) for _ in range(WIDTH * HEIGHT)]
    image = Image.new(mode, (WIDTH, HEIGHT))
    image.putdata([p[0] for p in pixels] if bands == 1 else pixels)
    rows = [pixels[y * WIDTH:(y + 1) * WIDTH] for y in range(HEIGHT)]
    return image, rows


# ---- BMP -------------------------------------------------------------------

def bmp_file(header, bits, compression, palette, pixel_data, height_sign=1, core=False):
    """A BMP around `pixel_data`; `header` is the bitmap header's size."""
    width, height = WIDTH, HEIGHT
    if core:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
        table = b"".join(bytes((b, g, r)) for (r, g, b) in palette)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height * height_sign, 1, bits,
                           compression, len(pixel_data), 2835, 2835, len(palette), 0)
        info += header_extra(header, compression, bits)
        table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    offset = 14 + len(info) + len(table)
    file_header = b"BM" + struct.pack("<IHHI", offset + len(pixel_data), 0, 0, offset)
    return file_header + info + table + pixel_data


MASKS = {}


def header_extra(header, compression, bits):
    masks = MASKS.get((compression, bits), (0, 0, 0, 0))
    if header == 40:
        return struct.pack("<III", *masks[:3]) if compression == 3 else b""
    extra = struct.pack("<IIII", *masks)
    if header >= 108:
        extra += b"sRGB" + bytes(36) + bytes(12)
    if header == 124:
        extra += struct.pack("<IIII", 4, 0, 0, 0)
    return extra[:header - 40]


def packed_rows(idx, bits, bottom_up=True):
    out = bytearray()
    order = reversed(idx) if bottom_up else idx
    for row in order:
        value, filled, line = 0, 0, bytearray()
        for i in row:
            value = value << bits | i
            filled += bits
            if filled == 8:
                line.append(value)
                value, filled = 0, 0
        if filled:
            line.append(value << (8 - filled))
        line += bytes(-len(line) % 4)
        out += line
    return bytes(out)


def widen(value, bits):
    """A `bits`-bit channel widened to 8 bits by repeating its bits."""
    wide, filled = 0, 0
    while filled < 8:
        wide = wide << bits | value
        filled += bits
    return wide >> (filled - 8)


def bmp_fixtures(f):
    image, rows = bilevel_image("bmp-1")
    f.add("bmp-1", "bmp", saved(image, "BMP"), ONE_BIT, 1, 2, rows)

    image, table, idx = palette_image("bmp-8", 200)
    f.add("bmp-8", "bmp", saved(image, "BMP"), INDEXED, 8, 200,
          opaque([[table[i] for i in row] for row in idx]))

    image, rows = rgb_image("bmp-24")
    f.add("bmp-24", "bmp", saved(image, "BMP"), RGB24, 24, 0, opaque(rows))

    # 32 bits without an alpha mask: the fourth byte is not alpha.
    image, rows = rgb_image("bmp-32", "RGBA")
    f.add("bmp-32", "bmp", saved(image, "BMP"), RGB24, 24, 0,
          [[(r, g, b, 255) for (r, g, b, a) in row] for row in rows])

    table = colours("bmp-4", 16)
    idx = indices("bmp-4", 16)
    f.add("bmp-4", "bmp", bmp_file(40, 4, 0, table, packed_rows(idx, 4)), INDEXED, 8, 16,
          opaque([[table[i] for i in row] for row in idx]))

    table = colours("bmp-core", 256)
    idx = indices("bmp-core", 256)
    f.add("bmp-core", "bmp", bmp_file(12, 8, 0, table, packed_rows(idx, 8), core=True),
          INDEXED, 8, 256, opaque([[table[i] for i in row] for row in idx]))

    image, rows = rgb_image("bmp-top-down")
    data = b"".join(bytes(v for (r, g, b) in row for v in (b, g, r)) + bytes(-3 * WIDTH % 4)
                    for row in rows)
    f.add("bmp-top-down", "bmp", bmp_file(40, 24, 0, [], data, height_sign=-1), RGB24, 24, 0,
          opaque(rows))

    for name, compression, header, masks in (("bmp-16-555", 0, 40, (0x7C00, 0x3E0, 0x1F, 0)),
                                             ("bmp-16-565", 3, 40, (0xF800, 0x7E0, 0x1F, 0)),
                                             ("bmp-16-v4", 3, 108, (0xF800, 0x7E0, 0x1F, 0))):
        MASKS[(compression, 16)] = masks
        r = rng(name)
        values = [[r.randrange(65536) & (masks[0] | masks[1] | masks[2]) for _ in range(WIDTH)]
                  for _ in range(HEIGHT)]
        data = b"".join(b"".join(struct.pack("<H", v) for v in row) + bytes(-2 * WIDTH % 4)
                        for row in reversed(values))
        green_bits = bin(masks[1]).count("1")
        red_shift = 10 if green_bits == 5 else 11
        expected = [[(widen(v >> red_shift, 5), widen((v >> 5) & ((1 << green_bits) - 1),
                                                      green_bits), widen(v & 0x1F, 5), 255)
                     for v in row] for row in values]
        f.add(name, "bmp", bmp_file(header, 16, compression, [], data), RGB24, 24, 0, expected)

    # A version 5 header with an alpha mask: 32-bit ARGB.
    MASKS[(3, 32)] = (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    image, rows = rgb_image("bmp-32-alpha", "RGBA")
    data = b"".join(bytes(v for (r, g, b, a) in row for v in (b, g, r, a))
                    for row in reversed(rows))
    f.add("bmp-32-alpha", "bmp", bmp_file(124, 32, 3, [], data), ARGB32, 32, 0, rows)

    for name, bits, compression in (("bmp-rle8", 8, 1), ("bmp-rle4", 4, 2)):
        table = colours(name, 1 << bits)
        idx = indices(name, 1 << bits)
        # Runs of repeated pixels so that both encoded and absolute runs occur.
        idx = [[row[x - x % 3] if y % 2 else row[x] for x in range(WIDTH)]
               for y, row in enumerate(idx)]
        f.add(name, "bmp", bmp_file(40, bits, compression, table, rle(idx, bits)), INDEXED, 8,
              1 << bits, opaque([[table[i] for i in row] for row in idx]))


def rle(idx, bits):
    """Run-length coding, bottom-up: encoded runs for repeats, absolute runs else."""
    out = bytearray()
    for row in reversed(idx):
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and row[x + run] == row[x] and run < 255:
                run += 1
            if run >= 2 or len(row) - x < 3:
                count = run if run >= 2 else 1
                out += bytes((count, row[x] * 17 if bits == 4 else row[x]))
                x += count
                continue
            end = x + 3
            while end < len(row) and end - x < 255 and row[end] != row[end - 1]:
                end += 1
            values = row[x:end]
            out += bytes((0, len(values)))
            if bits == 8:
                data = bytes(values)
            else:
                padded = values + [0] * (len(values) % 2)
                data = bytes(padded[i] << 4 | padded[i + 1] for i in range(0, len(padded), 2))
            out += data + bytes(len(data) % 2)
            x = end
        out += b"\x00\x00"
    out += b"\x00\x01"
    return bytes(out)


# ---- PNG -------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2))


def png_file(width, height, depth, colour_type, samples, interlace=False, extra=b""):
    """samples: rows of per-pixel tuples of channel values."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]

    def line(pixels):
        bits = "".join(format(v, f"0{depth}b") for p in pixels for v in p[:channels])
        bits += "0" * (-len(bits) % 8)
        return b"\x00" + int(bits, 2).to_bytes(len(bits) // 8, "big") if bits else b""

    raw = bytearray()
    if interlace:
        for (x0, y0, dx, dy) in ADAM7:
            xs = range(x0, width, dx)
            if not xs:
                continue
            for y in range(y0, height, dy):
                raw += line([samples[y][x] for x in xs])
    else:
        for row in samples:
            raw += line(row)
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, int(interlace))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra +
            png_chunk(b"IDAT", zlib.compress(bytes(raw))) + png_chunk(b"IEND", b""))


def png_fixtures(f):
    image, rows = bilevel_image("png-1")
    f.add("png-1", "png", saved(image, "PNG"), ONE_BIT, 1, 2, rows)

    for depth in (1, 2, 4, 8):
        name = f"png-p{depth}"
        image, table, idx = palette_image(name, 1 << depth)
        f.add(name, "png", saved(image, "PNG", bits=depth), ONE_BIT if depth == 1 else INDEXED,
              1 if depth == 1 else 8, 1 << depth, opaque([[table[i] for i in row] for row in idx]))

    image, rows = rgb_image("png-l8", "L")
    f.add("png-l8", "png", saved(image, "PNG"), INDEXED, 8, 256,
          [[(v, v, v, 255) for (v,) in row] for row in rows])

    for depth in (2, 4, 16):
        name = f"png-l{depth}"
        r = rng(name)
        values = [[r.randrange(1 << depth) for _ in range(WIDTH)] for _ in range(HEIGHT)]
        grey = (lambda v: v >> 8) if depth == 16 else (lambda v: v * 255 // ((1 << depth) - 1))
        f.add(name, "png", png_file(WIDTH, HEIGHT, depth, 0, [[(v,) for v in row] for row in values]),
              INDEXED, 8, 256, [[(grey(v),) * 3 + (255,) for v in row] for row in values])

    image, rows = rgb_image("png-la", "LA")
    f.add("png-la", "png", saved(image, "PNG"), ARGB32, 32, 0,
          [[(v, v, v, a) for (v, a) in row] for row in rows])

    image, rows = rgb_image("png-rgb")
    f.add("png-rgb", "png", saved(image, "PNG"), RGB24, 24, 0, opaque(rows))

    image, rows = rgb_image("png-rgba", "RGBA")
    f.add("png-rgba", "png", saved(image, "PNG"), ARGB32, 32, 0, rows)

    r = rng("png-rgb16")
    values = [[tuple(r.randrange(65536) for _ in range(3)) for _ in range(WIDTH)]
              for _ in range(HEIGHT)]
    f.add("png-rgb16", "png", png_file(WIDTH, HEIGHT, 16, 2, values), RGB24, 24, 0,
          [[(p[0] >> 8, p[1] >> 8, p[2] >> 8, 255) for p in row] for row in values])

    # 16-bit samples with alpha, grey and colour.
    for name, colour_type, channels in (("png-la16", 4, 2), ("png-rgba16", 6, 4)):
        r = rng(name)
        values = [[tuple(r.randrange(65536) for _ in range(channels)) for _ in range(WIDTH)]
                  for _ in range(HEIGHT)]
        colour = (lambda p: (p[0] >> 8,) * 3) if channels == 2 else (
            lambda p: (p[0] >> 8, p[1] >> 8, p[2] >> 8))
        f.add(name, "png", png_file(WIDTH, HEIGHT, 16, colour_type, values), ARGB32, 32, 0,
              [[colour(p) + (p[-1] >> 8,) for p in row] for row in values])

    image, rows = rgb_image("png-adam7")
    f.add("png-adam7", "png", png_file(WIDTH, HEIGHT, 8, 2, rows, interlace=True), RGB24, 24, 0,
          opaque(rows))
    table = [(10, 200, 30), (250, 40, 90)]
    idx = indices("png-adam7-1", 2)
    plte = png_chunk(b"PLTE", bytes(v for c in table for v in c))
    f.add("png-adam7-p1", "png",
          png_file(WIDTH, HEIGHT, 1, 3, [[(i,) for i in row] for row in idx], True, plte),
          ONE_BIT, 1, 2, opaque([[table[i] for i in row] for row in idx]))

    # Transparency chunks: one palette entry, one RGB colour.
    image, table, idx = palette_image("png-p-trns", 8)
    f.add("png-p-trns", "png", saved(image, "PNG", transparency=3), ARGB32, 32, 0,
          [[table[i] + ((0,) if i == 3 else (255,)) for i in row] for row in idx])
    image, rows = rgb_image("png-rgb-trns")
    key = rows[1][1]
    f.add("png-rgb-trns", "png", saved(image, "PNG", transparency=key), ARGB32, 32, 0,
          [[p + ((0,) if p == key else (255,)) for p in row] for row in rows])


# ---- GIF -------------------------------------------------------------------

def gif_palette_count(data):
    flags = data[10]
    return 2 << (flags & 7) if flags & 0x80 else 0


def first_image_descriptor(data, at):
    """Where the first image descriptor starts, past the extensions before it."""
    while data[at] == 0x21:  # an extension: label, then sub-blocks up to an empty one
        at += 2
        while data[at]:
            at += data[at] + 1
        at += 1
    assert data[at] == 0x2C
    return at


def gif_fixtures(f):
    # The Python imaging library interlaces only images of 16 rows and columns or more.
    for name, size, interlace in (("gif-16", (WIDTH, HEIGHT), 0),
                                  ("gif-interlaced", (21, 19), 1)):
        image, table, idx = palette_image(name, 16, *size)
        data = saved(image, "GIF", optimize=False, interlace=interlace)
        f.add(name, "gif", data, INDEXED, 8, gif_palette_count(data),
              opaque([[table[i] for i in row] for row in idx]))

    # A first frame smaller than the logical screen: the background shows around it.
    image, table, idx = palette_image("gif-framed", 16, 5, 4)
    data = bytearray(saved(image, "GIF", optimize=False, interlace=0))
    count = gif_palette_count(data)
    data[6:10] = struct.pack("<HH", 9, 7)
    background = table[data[11]]
    descriptor = first_image_descriptor(data, 13 + 3 * count)
    data[descriptor + 1:descriptor + 5] = struct.pack("<HH", 2, 1)
    rows = [[idx[y - 1][x - 2] if 2 <= x < 7 and 1 <= y < 5 else None for x in range(9)]
            for y in range(7)]
    f.add("gif-framed", "gif", bytes(data), INDEXED, 8, count,
          opaque([[background if i is None else table[i] for i in row] for row in rows]))

    first, table, idx = palette_image("gif-animated", 32)
    second, _, _ = palette_image("gif-animated-2", 32)
    data = saved(first, "GIF", save_all=True, append_images=[second], duration=100,
                 optimize=False)
    f.add("gif-animated", "gif", data, INDEXED, 8, gif_palette_count(data),
          opaque([[table[i] for i in row] for row in idx]))


# ---- JPEG ------------------------------------------------------------------

def without_app14(data):
    """The JPEG without its Adobe segment."""
    at = data.find(b"\xff\xee")
    length = struct.unpack(">H", data[at + 2:at + 4])[0]
    return data[:at] + data[at + 2 + length:]


def cmyk_patches(name):
    """Solid 8 × 8 patches, so that the loss of the coding stays small."""
    r = rng(name)
    blocks = [[tuple(r.randrange(256) for _ in range(4)) for _ in range(2)] for _ in range(2)]
    return [[blocks[y // 8][x // 8] for x in range(16)] for y in range(16)]


def formula(ink):
    c, m, y, k = ink
    return ((255 - c) * (255 - k) // 255, (255 - m) * (255 - k) // 255,
            (255 - y) * (255 - k) // 255, 255)


def jpeg_fixtures(f):
    image, _ = rgb_image("jpeg-rgb")
    f.add("jpeg-rgb", "jpg", saved(image, "JPEG", quality=90), RGB24, 24, 0, None, "djpeg")
    image, _ = rgb_image("jpeg-grey", "L")
    f.add("jpeg-grey", "jpg", saved(image, "JPEG", quality=90), INDEXED, 8, 256, None, "djpeg")

    inks = cmyk_patches("jpeg-cmyk")
    image = Image.new("CMYK", (16, 16))
    image.putdata([p for row in inks for p in row])
    expected = [[formula(p) for p in row] for row in inks]
    # The Python imaging library writes Adobe's inverted inks with an APP14 marker.
    f.add("jpeg-cmyk", "jpg", saved(image, "JPEG", quality=100), RGB24, 24, 0, expected, "near")
    # Without the marker the inks are stored as they are.
    inverted = Image.new("CMYK", (16, 16))
    inverted.putdata([tuple(255 - v for v in p) for row in inks for p in row])
    f.add("jpeg-cmyk-plain", "jpg", without_app14(saved(inverted, "JPEG", quality=100)), RGB24,
          24, 0, expected, "near")


def main():
    fixtures = Fixtures(sys.argv[1])
    bmp_fixtures(fixtures)
    png_fixtures(fixtures)
    gif_fixtures(fixtures)
    jpeg_fixtures(fixtures)
    fixtures.write_manifest()


if __name__ == "__main__":
    main()
