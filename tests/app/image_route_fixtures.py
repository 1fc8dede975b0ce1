#!/usr/bin/python3
"""Image files for the image route, and the checks of what it wrote.

    image_route_fixtures.py make OUTDIR
        writes the fixtures and OUTDIR/manifest.txt, one line per file:
        NAME FILE CODE PAGE...   with PAGE = WIDTHxHEIGHT:KIND (ccitt or jpeg)
    image_route_fixtures.py check OUTDIR NAME PDF DPI
        checks PDF against fixture NAME; prints "ok" or what differs.
    image_route_fixtures.py boxes PDF
        prints each page's MediaBox as WIDTHxHEIGHT in points, once
        Ghostscript has rendered the file.
    image_route_fixtures.py rows PDF OTHER COUNT
        compares the first page's images of two PDF files: "ok" when they
        have the same size and their first COUNT rows the same pixels.
    image_route_fixtures.py frames TIFF COUNT
        writes a TIFF of COUNT grey frames of one pixel, all showing the
        same strip: more frames than a count of 16 bits holds, quickly.

"make" also writes 20-page A4 fax files by two producers (a4-fax-pil.tif,
a4-fax-tiffcp.tif), and copies of them cut short listed in a4-cuts.txt.

Sides are multiples of 4, so that at 96 dpi each page has whole points and
a 96-dpi render is pixel for pixel. CCITT pages must render exactly as the
source; JPEG pages within a few levels of the source passed through
cjpeg -quality 40 -baseline and djpeg. Ghostscript renders.
"""

import io
import random
import re
import struct
import subprocess
import sys
import zlib

from PIL import Image

PRODUCER = "Kovra Quillet Printer Version 3.0.3.0916"
BMP, GIF, JPEG, TIFF, PNG = 31, 32, 33, 34, 35


def blocks(name, mode, size, values):
    """An image of 4 x 4 blocks of random values: JPEG keeps them well."""
    r = random.Random(name)
    image = Image.new(mode, size)
    for y in range(0, size[1], 4):
        for x in range(0, size[0], 4):
            image.paste(r.choice(values), (x, y, x + 4, y + 4))
    return image


def colours(name, count):
    r = random.Random(name + "-palette")
    return [(r.randrange(256), r.randrange(256), r.randrange(256)) for _ in range(count)]


def bmp_indexed(name, bits, palette, size=(64, 48)):
    """A BMP of `bits` per pixel with exactly `palette`, written by hand."""
    width, height = size
    image = blocks(name, "P", size, list(range(len(palette))))
    rows = bytearray()
    for y in reversed(range(height)):
        value, filled, line = 0, 0, bytearray()
        for x in range(width):
            value = value << bits | image.getpixel((x, y))
            filled += bits
            if filled == 8:
                line.append(value)
                value, filled = 0, 0
        line += bytes(-len(line) % 4)
        rows += line
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 3780, 3780,
                       len(palette), 0)
    offset = 14 + len(info) + len(table)
    data = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + table + rows
    image.putpalette([c for rgb in palette for c in rgb])
    return data, image.convert("RGB")


def saved(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


def make(folder):
    manifest = []

    def add(name, extension, code, data, sources, kinds):
        with open(f"{folder}/{name}.{extension}", "wb") as out:
            out.write(data)
        pages = []
        for index, (source, kind) in enumerate(zip(sources, kinds)):
            source.convert("RGB").save(f"{folder}/{name}-{index + 1}.png")
            pages.append(f"{source.width}x{source.height}:{kind}")
        manifest.append(f"{name} {name}.{extension} {code} {' '.join(pages)}")

    bilevel = blocks("bilevel", "1", (64, 48), [0, 1])
    add("bmp-1-black-white", "bmp", BMP, saved(bilevel, "BMP"), [bilevel], ["ccitt"])
    for name, palette, kind in [("bmp-1-white-black", [(255, 255, 255), (0, 0, 0)], "ccitt"),
                                ("bmp-1-red-blue", [(255, 0, 0), (0, 0, 255)], "jpeg"),
                                ("bmp-4", colours("bmp-4", 16), "jpeg")]:
        data, image = bmp_indexed(name, 1 if "bmp-1" in name else 4, palette)
        add(name, "bmp", BMP, data, [image], [kind])
    indexed = blocks("indexed", "P", (64, 48), list(range(16)))
    indexed.putpalette([c for rgb in colours("indexed", 16) for c in rgb])
    rgb = blocks("rgb", "RGB", (64, 48), colours("rgb", 12))
    rgba = rgb.copy()
    rgba.putalpha(blocks("alpha", "L", (64, 48), [0, 128, 255]))
    grey = blocks("grey", "L", (64, 48), [0, 60, 130, 200, 255])
    add("bmp-8", "bmp", BMP, saved(indexed, "BMP"), [indexed], ["jpeg"])
    add("bmp-24", "bmp", BMP, saved(rgb, "BMP"), [rgb], ["jpeg"])
    add("bmp-32", "bmp", BMP, saved(rgba, "BMP"), [rgba], ["jpeg"])

    add("png-1-black-white", "png", PNG, saved(bilevel, "PNG"), [bilevel], ["ccitt"])
    white_black = Image.eval(bilevel, lambda v: 255 - v).convert("L").point(lambda v: v // 255)
    white_black = white_black.convert("P")
    white_black.putpalette([255, 255, 255, 0, 0, 0])
    add("png-1-white-black", "png", PNG, saved(white_black, "PNG", bits=1), [white_black],
        ["ccitt"])
    add("png-palette", "png", PNG, saved(indexed, "PNG"), [indexed], ["jpeg"])
    add("png-grey", "png", PNG, saved(grey, "PNG"), [grey], ["jpeg"])
    add("png-rgb", "png", PNG, saved(rgb, "PNG"), [rgb], ["jpeg"])
    add("png-rgba", "png", PNG, saved(rgba, "PNG"), [rgba], ["jpeg"])
    add("gif", "gif", GIF, saved(indexed, "GIF"), [indexed], ["jpeg"])
    jpeg_rgb = saved(rgb, "JPEG", quality=95)
    jpeg_grey = saved(grey, "JPEG", quality=95)
    add("jpeg-rgb", "jpg", JPEG, jpeg_rgb, [Image.open(io.BytesIO(jpeg_rgb))], ["jpeg"])
    add("jpeg-grey", "jpg", JPEG, jpeg_grey, [Image.open(io.BytesIO(jpeg_grey))], ["jpeg"])

    # Three frames of different sizes and depths: every one becomes JPEG.
    frames = [rgb, blocks("frame-2", "1", (48, 32), [0, 1]), grey.resize((32, 64))]
    add("tiff-3", "tif", TIFF, saved(frames[0], "TIFF", save_all=True, append_images=frames[1:]),
        frames, ["jpeg"] * 3)
    broken(folder, saved(frames[0], "TIFF", save_all=True, append_images=frames[1:]))
    # Fax pages, large enough to be encoded side by side: Group 4 from PIL,
    # then Group 3 2-D in strips of 16 rows and the other fill order from
    # tiffcp. Every page is a colour JPEG all the same.
    fax = [blocks(f"fax-{index}", "1", (640, 480), [0, 1]) for index in range(6)]
    fax_g4 = saved(fax[0], "TIFF", compression="group4", save_all=True, append_images=fax[1:])
    add("tiff-fax-g4", "tif", TIFF, fax_g4, fax, ["jpeg"] * len(fax))
    run("tiffcp", "-c", "g3:2d", "-f", "lsb2msb", "-r", "16", f"{folder}/tiff-fax-g4.tif",
        f"{folder}/tiff-fax-g3.tif")
    with open(f"{folder}/tiff-fax-g3.tif", "rb") as made:
        add("tiff-fax-g3", "tif", TIFF, made.read(), fax, ["jpeg"] * len(fax))
    write_files(folder, {"fax-fifth-frame-cut.tif": frame_cut(fax_g4, 4)})
    tiny(folder)
    cut_jpegs(folder)
    a4_faxes(folder)
    with open(f"{folder}/manifest.txt", "w") as out:
        out.write("\n".join(manifest) + "\n")


def write_files(folder, files):
    for name, data in files.items():
        with open(f"{folder}/{name}", "wb") as out:
            out.write(data)


def frame_cut(data, frame):
    """The TIFF with the strips of frame `frame` (from 0) pointing past the
    file's end."""
    order = "<" if data[:2] == b"II" else ">"

    def number(fmt, at):
        return struct.unpack_from(order + fmt, data, at)[0]

    directory = number("I", 4)
    for _ in range(frame):
        directory = number("I", directory + 2 + 12 * number("H", directory))
    out = bytearray(data)
    for entry in range(number("H", directory)):
        at = directory + 2 + 12 * entry
        if number("H", at) == 273:  # StripOffsets: one strip's, or where the list is
            struct.pack_into(order + "I", out, at + 8, len(data) + 4096)
    return bytes(out)


def directories(data):
    """(offset, {tag: (count, value)}) of each directory of a classic TIFF."""
    order = "<" if data[:2] == b"II" else ">"
    found = []
    at = struct.unpack_from(order + "I", data, 4)[0]
    while at:
        count = struct.unpack_from(order + "H", data, at)[0]
        entries = {}
        for index in range(count):
            tag, kind, number, value = struct.unpack_from(order + "HHII", data, at + 2 + 12 * index)
            entries[tag] = (number, value if kind == 4 or number > 1 else value & 0xFFFF)
        found.append((at, entries))
        at = struct.unpack_from(order + "I", data, at + 2 + 12 * count)[0]
    return found


def a4_faxes(folder):
    """20 A4 Group 4 pages at 200 dpi, written by PIL (min-is-black) and
    copied by tiffcp, and each cut short: inside the tenth page's first
    strip, where its directory starts behind its data, inside that
    directory, and at fractions of the file. Both write a page's directory
    behind its data, so every cut loses pages."""
    pages = []
    for index in range(20):
        page = Image.new("1", (1728, 2292), 1)
        r = random.Random(f"a4-{index}")
        for _ in range(300):
            x, y = r.randrange(1600), r.randrange(2200)
            page.paste(0, (x, y, x + r.randrange(4, 120), y + r.randrange(2, 30)))
        pages.append(page)
    pil = f"{folder}/a4-fax-pil.tif"
    pages[0].save(pil, compression="group4", save_all=True, append_images=pages[1:])
    run("tiffcp", "-c", "g4", pil, f"{folder}/a4-fax-tiffcp.tif")
    cuts = []
    for producer in ("pil", "tiffcp"):
        with open(f"{folder}/a4-fax-{producer}.tif", "rb") as made:
            data = made.read()
        tenth, entries = directories(data)[9]
        count, first_strip = entries[273]
        if count > 1:  # where the list of offsets is: take the first
            first_strip = struct.unpack_from("<I", data, first_strip)[0]
        points = {"in-strip": first_strip + 100, "before-directory": tenth,
                  "in-directory": tenth + 2 + 12 * 3}
        for percent in (21, 33, 45, 62, 77, 93):
            points[f"at-{percent}"] = len(data) * percent // 100
        for where, length in points.items():
            name = f"a4-fax-{producer}-cut-{where}.tif"
            write_files(folder, {name: data[:length]})
            cuts.append(name)
    with open(f"{folder}/a4-cuts.txt", "w") as out:
        out.write("\n".join(cuts) + "\n")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def huge_fax():
    """A Group 4 frame claiming 70000 x 30000 pixels: 1 bit each would fit a
    bitmap, but no JPEG page holds a side past 65500."""
    entries = [(256, 4, 70000), (257, 4, 30000), (258, 3, 1), (259, 3, 4), (262, 3, 0),
               (273, 4, 128), (277, 3, 1), (278, 4, 30000), (279, 4, 4096)]
    ifd = struct.pack("<H", len(entries)) + b"".join(
        struct.pack("<HHII", tag, kind, 1, value) for tag, kind, value in entries) + bytes(4)
    header = b"II*\x00" + struct.pack("<I", 8) + ifd
    return header + bytes(128 - len(header)) + bytes(4096)


def broken(folder, tiff):
    """Files the route must refuse: damaged, empty, mislabelled, or with a
    header claiming 100000 x 100000 pixels (70000 x 30000 for the fax)."""
    side = 100000
    files = {
        "second-frame-cut.tif": frame_cut(tiff, 1),
        "empty.png": b"",
        "text.png": b"This is not a picture.\n",
        "huge.png": b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", side, side,
                    8, 2, 0, 0, 0)) + png_chunk(b"IDAT", zlib.compress(bytes(4096)))
                    + png_chunk(b"IEND", b""),
        "huge.bmp": b"BM" + struct.pack("<IHHI", 54 + 4096, 0, 0, 54) + struct.pack(
                    "<IiiHHIIiiII", 40, side, side, 1, 24, 0, 0, 3780, 3780, 0, 0) + bytes(4096),
        "huge.gif": b"GIF89a" + struct.pack("<HHBBB", side & 0xFFFF, side & 0xFFFF, 0, 0, 0)
                    + b"," + struct.pack("<HHHHB", 0, 0, 65535, 65535, 0x80) + bytes(6)
                    + b"\x08\x02\x4c\x01\x00;",
        "huge.tif": b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", 4) + b"".join(
                    struct.pack("<HHII", tag, 4, 1, value) for tag, value in
                    [(256, side), (257, side), (273, 64), (279, 4096)]) + bytes(4) + bytes(4096),
        "huge-fax.tif": huge_fax(),
    }
    # A JPEG header's size fields, rewritten in a real file.
    jpeg = bytearray(saved(Image.new("RGB", (8, 8)), "JPEG"))
    sof = jpeg.index(b"\xff\xc0")
    struct.pack_into(">HH", jpeg, sof + 5, 65500, 65500)
    files["huge.jpg"] = bytes(jpeg)
    write_files(folder, files)


def tiny(folder):
    """Images with sides of a pixel, whose pages at a fine screen resolution
    would round to nothing."""
    files = {
        "tiny-rgb.png": saved(Image.new("RGB", (1, 1), (200, 30, 40)), "PNG"),
        "tiny-bilevel.png": saved(Image.new("1", (1, 1)), "PNG"),
        "tiny.tif": saved(Image.new("RGB", (1, 1), (200, 30, 40)), "TIFF"),
        "tiny-strip.png": saved(blocks("strip", "RGB", (1, 600), colours("strip", 5)), "PNG"),
    }
    write_files(folder, files)


def frames(path, count):
    entries = [(256, 4, 1), (257, 4, 1), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, 8),
               (277, 3, 1), (278, 4, 1), (279, 4, 1)]
    size = 2 + 12 * len(entries) + 4
    first = 10  # after the header and the strip's one byte (and one of padding)
    with open(path, "wb") as out:
        out.write(b"II*\x00" + struct.pack("<I", first) + b"\x80\x00")
        for index in range(count):
            following = first + (index + 1) * size if index + 1 < count else 0
            out.write(struct.pack("<H", len(entries)) + b"".join(
                struct.pack("<HHI" + ("HH" if kind == 3 else "I"), tag, kind, 1,
                            *((value, 0) if kind == 3 else (value,)))
                for tag, kind, value in entries) + struct.pack("<I", following))


def cut_jpegs(folder):
    """A JPEG by cjpeg, whole and cut off as head -c cuts it: before its
    end-of-image marker, half-way through its scan and in its header."""
    image = blocks("cut", "RGB", (128, 128), colours("cut", 12))
    whole = run("cjpeg", "-quality", "90", data=saved(image, "PPM"))
    scan = whole.index(b"\xff\xda")
    write_files(folder, {
        "cut-whole.jpg": whole,
        "cut-before-end.jpg": whole[:-2],
        "cut-in-scan.jpg": whole[:scan + (len(whole) - scan) // 2],
        "cut-in-header.jpg": whole[:scan // 2],
    })


def first_image(pdf, folder):
    run("pdfimages", "-f", "1", "-l", "1", "-j", pdf, f"{folder}/image")
    return Image.open(f"{folder}/image-000.jpg").convert("RGB")


def rows(pdf, other, count):
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        a = first_image(pdf, folder)
        b = first_image(other, folder)
    if a.size != b.size:
        print(f"sizes {a.size} and {b.size}")
    elif a.crop((0, 0, a.width, count)).tobytes() != b.crop((0, 0, b.width, count)).tobytes():
        print(f"the first {count} rows differ")
    else:
        print("ok")


def boxes(pdf):
    """Fails where Ghostscript cannot render the file."""
    run("gs", "-q", "-dSAFER", "-sDEVICE=nullpage", "-o", "/dev/null", pdf)
    info = run("pdfinfo", "-box", "-f", "1", "-l", "9999", pdf).decode()
    found = re.findall(r"Page +\d+ MediaBox: +0\.00 +0\.00 +([\d.]+) +([\d.]+)", info)
    print(" ".join(f"{float(w):g}x{float(h):g}" for w, h in found))


def run(*arguments, data=None):
    return subprocess.run(arguments, input=data, capture_output=True, check=True).stdout


def through_jpeg40(image):
    ppm = saved(image.convert("RGB"), "PPM")
    jpeg = run("cjpeg", "-quality", "40", "-baseline", data=ppm)
    return Image.open(io.BytesIO(run("djpeg", "-pnm", data=jpeg))).convert("RGB")


def differences(a, b):
    pairs = list(zip(a.tobytes(), b.tobytes()))
    worst = max(abs(x - y) for x, y in pairs)
    return worst, sum(abs(x - y) for x, y in pairs) / len(pairs)


def check(folder, name, pdf, dpi):
    line = next(l for l in open(f"{folder}/manifest.txt") if l.split()[0] == name)
    pages = [p.split(":") for p in line.split()[3:]]
    faults = []
    info = run("pdfinfo", "-box", "-f", "1", "-l", str(len(pages)), pdf).decode()
    if f"Producer:        {PRODUCER}\n" not in info:
        faults.append("producer: " + info)
    if f"Pages:           {len(pages)}\n" not in info:
        faults.append("page count: " + info)
    boxes = re.findall(r"Page +\d+ MediaBox: +([\d.]+) +([\d.]+) +([\d.]+) +([\d.]+)", info)
    images = run("pdfimages", "-list", pdf).decode().splitlines()[2:]
    show_pages = run("qpdf", "--show-pages", pdf).decode()
    contents = re.findall(r"content:\n +(\d+) 0 R", show_pages)
    try:
        run("qpdf", "--check", pdf)
    except subprocess.CalledProcessError as error:
        faults.append("qpdf --check: " + error.stdout.decode())
    for index, (size, kind) in enumerate(pages):
        width, height = (int(v) for v in size.split("x"))
        points = (width * 72 / dpi, height * 72 / dpi)
        if boxes[index] != ("0.00", "0.00", f"{round(points[0]):.2f}", f"{round(points[1]):.2f}"):
            faults.append(f"page {index + 1} box {boxes[index]}")
        columns = images[index].split()
        expected = [str(width), str(height), "gray", "1", "1", kind] if kind == "ccitt" else \
            [str(width), str(height), "rgb", "3", "8", "jpeg"]
        if columns[3:9] != expected:
            faults.append(f"page {index + 1} image {columns}")
        content = run("qpdf", f"--show-object={contents[index]}", "--filtered-stream-data",
                      pdf).decode()
        if content != f"q {round(points[0])} 0 0 {round(points[1])} 0 0 cm /KVX1 Do Q\n":
            faults.append(f"page {index + 1} content {content!r}")
        if dpi != 96:
            continue
        # Ghostscript maps image samples to device pixels one to one here;
        # pdftoppm smooths the edges of upscaled-looking images.
        rendered = Image.open(io.BytesIO(run(
            "gs", "-q", "-dSAFER", "-sDEVICE=ppmraw", "-r96", f"-dFirstPage={index + 1}",
            f"-dLastPage={index + 1}", "-o", "-", pdf))).convert("RGB")
        source = Image.open(f"{folder}/{name}-{index + 1}.png").convert("RGB")
        reference = source if kind == "ccitt" else through_jpeg40(source)
        if rendered.size != reference.size:
            faults.append(f"page {index + 1} rendered at {rendered.size}")
            continue
        worst, mean = differences(rendered, reference)
        if (kind == "ccitt" and worst != 0) or worst > 4 or mean >= 1:
            faults.append(f"page {index + 1} pixels differ: largest {worst}, mean {mean:.2f}")
    print("\n".join(faults) if faults else "ok")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "boxes":
        boxes(sys.argv[2])
    elif sys.argv[1] == "rows":
        rows(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif sys.argv[1] == "frames":
        frames(sys.argv[2], int(sys.argv[3]))
    else:
        check(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
