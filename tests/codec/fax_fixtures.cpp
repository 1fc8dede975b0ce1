/*
 * Draws bilevel test images and uses libtiff as an independent fax encoder and decoder for them. A
 * FaxImage stores black as 0 bits, while the TIFF side uses 1 bits for black, so InvertedRows
 * converts before encoding. TiffFaxEncode writes a temporary TIFF and reads its strip back still
 * coded; TiffDecodeGroup4 does the reverse, storing coded data and reading it decoded. Both call
 * Quiet first, since they share one error flag and libtiff's global handlers.
 */
#include "tests/codec/fax_fixtures.h"

#include <tiffio.h>

#include <cstdarg>
#include <random>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

// The noise patterns draw one random number per pixel, so the picture depends on the order of
// calls as well as the seed. The other patterns leave the generator untouched.
bool IsBlack(FaxPattern pattern, int x, int y, std::mt19937& random) {
  switch (pattern) {
    case FaxPattern::kWhite:
      return false;
    case FaxPattern::kBlack:
      return true;
    case FaxPattern::kSparseNoise:
      return random() % 10 == 0;
    case FaxPattern::kDenseNoise:
      return random() % 2 == 0;
    case FaxPattern::kText:
      // Lines of glyph-sized blocks with gaps between words and lines.
      return y % 24 < 14 && x % 9 < 6 && (x / 45) % 7 != 6 && (x * 7 + y * 3) % 11 < 8;
    case FaxPattern::kCheckerboard:
      return (x + y) % 2 == 0;
  }
  return false;
}

// libtiff reports errors through a handler; the calls here then throw.
bool g_libtiff_failed = false;

void NoteError(const char*, const char*, va_list) { g_libtiff_failed = true; }

// Clearing the flag keeps an error from an earlier call from failing the next one. The handlers
// stay installed afterwards.
void Quiet() {
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(NoteError);
  g_libtiff_failed = false;
}

void Check(int result, const char* what) {
  if (result != 1) throw std::runtime_error(std::string("libtiff: ") + what + " failed");
}

// Closes the file on every way out, exceptions included. If opening fails, the constructor throws
// and the destructor does not run, so TIFFClose never sees the null handle.
struct TiffFile {
  TIFF* tiff;
  explicit TiffFile(const std::string& path, const char* mode)
      : tiff(TIFFOpen(path.c_str(), mode)) {
    if (!tiff) throw std::runtime_error("libtiff cannot open " + path);
  }
  ~TiffFile() { TIFFClose(tiff); }
};

void SetFaxTags(TIFF* tiff, int width, int height, int compression) {
  Check(TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width)), "width");
  Check(TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height)), "height");
  Check(TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1), "bits");
  Check(TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1), "samples");
  Check(TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression), "compression");
  // Declares 0 bits as white, which is why rows are inverted before they are encoded.
  Check(TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE), "photometric");
  Check(TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB), "fill order");
  // Puts the whole image in one strip, so the callers need only strip 0.
  Check(TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height)), "rows per strip");
  Check(TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG), "planar");
}

}  // namespace

const TiffFaxCoding kTiffFaxCodings[5] = {
    {"modified Huffman", TiffFax::kRle, 0, false, true},
    {"group 3, one-dimensional", TiffFax::kGroup3OneD, 0, true, false},
    {"group 3, two-dimensional", TiffFax::kGroup3TwoD, 4, true, false},
    {"group 3, two-dimensional with fill bits", TiffFax::kGroup3TwoDFillBits, 4, true, true},
    {"group 4", TiffFax::kGroup4, -1, false, false},
};

std::string PatternName(FaxPattern pattern) {
  static const char* const names[] = {"white",       "black", "sparse noise",
                                      "dense noise", "text",  "checkerboard"};
  // The names must stay in the order of the enumerator values, which index them.
  return names[int(pattern)];
}

FaxImage MakeFaxImage(FaxPattern pattern, int width, int height, uint32_t seed, int pitch) {
  FaxImage image;
  image.width = width;
  image.height = height;
  // A pitch of 0 means tightly packed rows: width 9 takes 2 bytes.
  image.pitch = pitch ? pitch : (width + 7) / 8;
  // Starts all white. Bits beyond the width and bytes added by a larger pitch stay 1.
  image.rows.assign(size_t(image.pitch) * height, 0xFF);
  std::mt19937 random(seed);
  for (int y = 0; y < height; y++) {
    uint8_t* row = image.rows.data() + size_t(y) * image.pitch;
    for (int x = 0; x < width; x++) {
      // The leftmost pixel is the high bit: x = 10 clears 0x20 in the row's second byte.
      if (IsBlack(pattern, x, y, random)) row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    }
  }
  return image;
}

Bytes InvertedRows(const FaxImage& image) {
  // Just the bytes the width needs are copied, so extra pitch is dropped. The unused bits of the
  // last byte, 1 in the image, become 0.
  const size_t row_bytes = size_t(image.width + 7) / 8;
  Bytes rows;
  rows.reserve(row_bytes * image.height);
  for (int y = 0; y < image.height; y++) {
    for (size_t i = 0; i < row_bytes; i++) rows.push_back(uint8_t(~image.Row(y)[i]));
  }
  return rows;
}

Bytes TiffFaxEncode(const FaxImage& image, TiffFax kind) {
  Quiet();
  TempDir dir;
  const std::string path = dir.Join("fax.tif");
  {
    // The inner scope closes the file, which completes it on disk before it is reopened for
    // reading.
    TiffFile file(path, "w");
    const int compression = kind == TiffFax::kRle      ? COMPRESSION_CCITTRLE
                            : kind == TiffFax::kGroup4 ? COMPRESSION_CCITTFAX4
                                                       : COMPRESSION_CCITTFAX3;
    SetFaxTags(file.tiff, image.width, image.height, compression);
    if (compression == COMPRESSION_CCITTFAX3) {
      uint32_t options = 0;
      // The fill-bits kind is two-dimensional too, so it gets both options.
      if (kind != TiffFax::kGroup3OneD) options |= GROUP3OPT_2DENCODING;
      if (kind == TiffFax::kGroup3TwoDFillBits) options |= GROUP3OPT_FILLBITS;
      Check(TIFFSetField(file.tiff, TIFFTAG_GROUP3OPTIONS, options), "group 3 options");
    }
    Bytes rows = InvertedRows(image);
    if (TIFFWriteEncodedStrip(file.tiff, 0, rows.data(), tmsize_t(rows.size())) < 0) {
      throw std::runtime_error("libtiff cannot encode the strip");
    }
  }
  TiffFile file(path, "r");
  uint64_t* counts = nullptr;
  Check(TIFFGetField(file.tiff, TIFFTAG_STRIPBYTECOUNTS, &counts), "strip byte counts");
  Bytes data(counts[0]);
  // A raw read skips decoding and returns the coded bytes as stored.
  if (TIFFReadRawStrip(file.tiff, 0, data.data(), tmsize_t(data.size())) != tmsize_t(data.size())) {
    throw std::runtime_error("libtiff cannot read the raw strip");
  }
  return data;
}

Bytes TiffDecodeGroup4(const Bytes& data, int width, int height) {
  Quiet();
  TempDir dir;
  const std::string path = dir.Join("g4.tif");
  {
    TiffFile file(path, "w");
    SetFaxTags(file.tiff, width, height, COMPRESSION_CCITTFAX4);
    // libtiff takes a non-const buffer, so it is handed a copy.
    Bytes copy = data;
    if (TIFFWriteRawStrip(file.tiff, 0, copy.data(), tmsize_t(copy.size())) < 0) {
      throw std::runtime_error("libtiff cannot write the raw strip");
    }
  }
  TiffFile file(path, "r");
  Bytes rows(size_t(width + 7) / 8 * height);
  // A full byte count is not enough: an error noted by the handler during the read also rejects
  // the data. The rows returned have 1 bits for black, as InvertedRows gives them.
  if (TIFFReadEncodedStrip(file.tiff, 0, rows.data(), tmsize_t(rows.size())) !=
          tmsize_t(rows.size()) ||
      g_libtiff_failed) {
    throw std::runtime_error("libtiff cannot decode the strip");
  }
  return rows;
}

}  // namespace kqtest
