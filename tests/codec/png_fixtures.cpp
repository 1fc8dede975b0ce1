/*
 * Builds one set of small PNG files with outside tools and serves them to the tests from memory.
 * PngFixtures runs the tools through MadeOnce on first use, reads the files and their reference
 * decodings back by name, and keeps the result for the life of the process; PngFixtureNamed
 * searches that same list. Two helpers call libpng directly and touch none of this state: one
 * reads 16-bit samples, for which the scripts give no reference, and the other writes a file from
 * a spec.
 */
#include "tests/codec/png_fixtures.h"

#include <png.h>

#include <map>
#include <stdexcept>

#include "tests/codec/oracle.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/made_once.h"

namespace kqtest {

namespace {

// An odd width leaves spare bits at the end of packed rows: 13 pixels take 2 bytes at 1 bit (3
// bits spare), 4 bytes at 2 bits (6 spare) and 7 bytes at 4 bits (4 spare).
constexpr int kWidth = 13;
constexpr int kHeight = 9;

// Writes the imaging library's files and, for each file in `decode`, its
// decode in the file's mode, as RGB and as RGBA.
constexpr char kPilScript[] = R"(
import random, sys
from PIL import Image
out, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
r = random.Random(29)
def make(mode, count=None):
    im = Image.new(mode, (w, h))
    if mode == 'P':
        im.putpalette([r.randrange(256) for _ in range(3 * count)])
        im.putdata([r.randrange(count) for _ in range(w * h)])
    elif mode == 'I;16':
        im.putdata([r.randrange(65536) for _ in range(w * h)])
    else:
        bands = len(im.getbands())
        data = [tuple(r.randrange(256) for _ in range(bands)) for _ in range(w * h)]
        im.putdata(data if bands > 1 else [d[0] for d in data])
    return im
make('1').save(out + '/pil-1.png')
make('L').save(out + '/pil-L.png')
make('LA').save(out + '/pil-LA.png')
make('RGB').save(out + '/pil-RGB.png')
make('RGBA').save(out + '/pil-RGBA.png')
make('P', 256).save(out + '/pil-P.png')
make('P', 16).save(out + '/pil-P4.png', bits=4)
make('P', 8).save(out + '/pil-P-trns.png', transparency=2)
make('P', 2).save(out + '/pil-P1.png', bits=1)
make('P', 4).save(out + '/pil-P2.png', bits=2)
make('I;16').save(out + '/pil-I16.png')
)";

// Mode '1' is turned into 'L' first because its tobytes() packs eight pixels in a byte; after the
// conversion `.native` holds one byte a pixel, 0 or 255. The suffixes are added to the full path,
// as in pil-L.png.native, and MakeFixtures reads the same names.
constexpr char kDecodeScript[] = R"(
import sys
from PIL import Image
for path in sys.argv[1:]:
    im = Image.open(path)
    im.load()
    native = im.convert('L') if im.mode == '1' else im
    open(path + '.native', 'wb').write(native.tobytes())
    open(path + '.rgb', 'wb').write(im.convert('RGB').tobytes())
    open(path + '.rgba', 'wb').write(im.convert('RGBA').tobytes())
)";

Bytes ReadBytes(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  return Bytes(bytes.begin(), bytes.end());
}

// The stems must match the names that the script and the convert calls save under, since both the
// decoding step and MakeFixtures build their paths from this list. Its order is the order of
// PngFixtures. It is built during static initialisation, so fixtures are to be asked for from
// running tests and not from another file's static initialiser.
const std::vector<std::string> kNames = {
    "pil-1",  "pil-L",    "pil-LA",    "pil-RGB",    "pil-RGBA", "pil-P",
    "pil-P1", "pil-P2",   "pil-P4",    "pil-P-trns", "pil-I16",  "im-g2",
    "im-g4",  "im-rgb16", "im-rgba16", "im-ga16",    "im-adam7", "im-adam7-p"};

// 16-bit files whose 8-bit decodings the script does not write.
bool HasDecodings(const std::string& name) { return name != "pil-I16" && name != "im-rgb16"; }

// Runs the independent writers and the decoding script into `folder`; they
// throw when one fails.
bool WriteFiles(const std::string& folder) {
  const auto dir = [&](const std::string& name) { return folder + "/" + name; };
  // With -c the script text itself is no argument, so the folder, width and height arrive as
  // sys.argv[1] to [3]. This run comes first because the convert calls below take its files as
  // input.
  Run("/usr/bin/python3",
      {"-c", kPilScript, folder, std::to_string(kWidth), std::to_string(kHeight)});
  const std::string convert = "/usr/bin/convert";
  // Leaving out gAMA matters for the 16-bit files: libpng's simplified reader takes unlabelled
  // 16-bit samples as linear, so SimplifiedRead16 can return them unchanged.
  const std::string plain = "png:exclude-chunks=gAMA,cHRM,bKGD,date,time";
  Run(convert, {dir("pil-L.png"), "-define", "png:color-type=0", "-define", "png:bit-depth=2",
                dir("im-g2.png")});
  Run(convert, {dir("pil-L.png"), "-define", "png:color-type=0", "-define", "png:bit-depth=4",
                dir("im-g4.png")});
  Run(convert,
      {dir("pil-RGB.png"), "-depth", "16", "-define", plain, "PNG48:" + dir("im-rgb16.png")});
  Run(convert,
      {dir("pil-RGBA.png"), "-depth", "16", "-define", plain, "PNG64:" + dir("im-rgba16.png")});
  Run(convert, {dir("pil-LA.png"), "-depth", "16", "-define", "png:color-type=4", "-define", plain,
                dir("im-ga16.png")});
  // Interlacing spreads the pixels over the seven Adam7 passes. The PNG24: and PNG8: prefixes fix
  // the output type, RGB here and palette on the next line, whatever the encoder would pick for
  // itself.
  Run(convert, {dir("pil-RGB.png"), "-interlace", "PNG", "PNG24:" + dir("im-adam7.png")});
  Run(convert, {dir("pil-P.png"), "-interlace", "PNG", "PNG8:" + dir("im-adam7-p.png")});
  // One interpreter decodes the whole list. It has to run after the convert calls, because it
  // opens their files too.
  std::vector<std::string> decode_arguments = {"-c", kDecodeScript};
  for (const std::string& name : kNames) {
    if (HasDecodings(name)) decode_arguments.push_back(dir(name + ".png"));
  }
  Run("/usr/bin/python3", decode_arguments);
  return true;
}

std::vector<PngFixture> MakeFixtures() {
  const std::string folder = MadeOnce("png-writers", "", WriteFiles);
  std::vector<PngFixture> fixtures;
  for (const std::string& name : kNames) {
    PngFixture fixture;
    fixture.name = name;
    const std::string path = folder + "/" + name + ".png";
    fixture.file = ReadBytes(path);
    fixture.width = kWidth;
    fixture.height = kHeight;
    // For pil-I16 and im-rgb16 the three decodings stay empty, so a test of those files has to
    // take its expected samples from SimplifiedRead16.
    if (HasDecodings(name)) {
      fixture.native = ReadBytes(path + ".native");
      fixture.rgb = ReadBytes(path + ".rgb");
      fixture.rgba = ReadBytes(path + ".rgba");
    }
    fixtures.push_back(std::move(fixture));
  }
  return fixtures;
}

}  // namespace

const std::vector<PngFixture>& PngFixtures() {
  // The first call builds the list and later calls share it. If a tool throws, the static stays
  // uninitialised and the next call tries again. References to the fixtures stay valid until the
  // process ends, as nothing changes the vector afterwards.
  static const std::vector<PngFixture> fixtures = MakeFixtures();
  return fixtures;
}

const PngFixture& PngFixtureNamed(const std::string& name) {
  for (const PngFixture& fixture : PngFixtures()) {
    if (fixture.name == name) return fixture;
  }
  // A misspelt name throws here instead of giving an empty fixture that would fail later in a less
  // obvious place.
  throw std::runtime_error("no PNG fixture " + name);
}

Bytes SimplifiedRead16(const Bytes& file, bool colour) {
  // libpng requires the structure to be zeroed and its version set before the first call; the
  // begin call then fills in width, height and the file's format.
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    throw std::runtime_error(std::string("libpng: ") + image.message);
  }
  // Both formats have 16-bit linear samples: three a pixel with `colour`, otherwise one. The
  // format must be chosen before PNG_IMAGE_SIZE, which works out the buffer from it.
  image.format = colour ? PNG_FORMAT_LINEAR_RGB : PNG_FORMAT_LINEAR_Y;
  // The macro counts bytes, hence the division: 13 × 9 grey pixels are 234 bytes or 117 samples,
  // and the same size in RGB is 351 samples.
  std::vector<uint16_t> samples(PNG_IMAGE_SIZE(image) / 2);
  // A row stride of 0 means rows packed without gaps, and no colour map is needed for these
  // formats. libpng releases its own state here on success and on failure, so no separate free
  // follows.
  if (!png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("libpng: ") + image.message);
  }
  Bytes big_endian;
  // libpng delivers the samples in the machine's order. Shifting gives the file's order on any
  // machine: 0x1234 becomes 0x12, 0x34.
  for (uint16_t sample : samples) big_endian.insert(big_endian.end(), {uint8_t(sample >> 8), uint8_t(sample)});
  return big_endian;
}

// The spec must be consistent: `pixels` has to hold `height` rows of the packed size that libpng
// derives from width, colour type and depth, as the row loop reads that much without checking.
Bytes WritePngWithLibpng(const PngWriteSpec& spec) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t size) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + size);
      },
      nullptr);
  // The header goes in first because the meaning of later chunks, such as bKGD, depends on the
  // colour type and depth it sets.
  png_set_IHDR(png, info, uint32_t(spec.width), uint32_t(spec.height), spec.bit_depth,
               spec.color_type, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (spec.gamma > 0) png_set_gAMA(png, info, spec.gamma);
  if (spec.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (spec.background) {
    // The members are palette index, red, green, blue and grey. libpng writes those that fit the
    // colour type, so a grey file gets the first component as its background and a palette file
    // gets entry 0.
    png_color_16 colour = {0, spec.background_rgb[0], spec.background_rgb[1],
                           spec.background_rgb[2], spec.background_rgb[0]};
    png_set_bKGD(png, info, &colour);
  }
  png_write_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  // This gives 7 for an Adam7 file and 1 otherwise, and must come before the first row is written.
  // In each pass libpng wants all the full-width rows again and picks out the pixels of that pass
  // itself.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; pass++) {
    for (int row = 0; row < spec.height; row++) {
      png_write_row(png, spec.pixels.data() + size_t(row) * row_bytes);
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace kqtest
