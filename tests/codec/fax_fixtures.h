// 1-bit test images and libtiff as the independent fax encoder and
// decoder. libtiff's MinIsWhite rows use 1 for black, the inverse of the
// codec's rows.
#pragma once

#include <string>

#include "tests/codec/codec_test_util.h"

namespace kqtest {

// Rows of `pitch` bytes, 1 = white, with the bits beyond the width white.
struct FaxImage {
  int width = 0;
  int height = 0;
  int pitch = 0;
  Bytes rows;

  const uint8_t* Row(int row) const { return rows.data() + size_t(row) * pitch; }
};

enum class FaxPattern { kWhite, kBlack, kSparseNoise, kDenseNoise, kText, kCheckerboard };

std::string PatternName(FaxPattern pattern);

// `pitch` 0: (width + 7) / 8.
FaxImage MakeFaxImage(FaxPattern pattern, int width, int height, uint32_t seed, int pitch = 0);

// The image's rows with each byte inverted and the pitch (width + 7) / 8,
// as libtiff's MinIsWhite rows of the same pixels.
Bytes InvertedRows(const FaxImage& image);

// The compressions through which libtiff writes fax data.
enum class TiffFax { kRle, kGroup3OneD, kGroup3TwoD, kGroup3TwoDFillBits, kGroup4 };

// Each of libtiff's fax compressions with the DecodeParms that read it.
struct TiffFaxCoding {
  const char* name;
  TiffFax kind;
  int k;
  bool end_of_line;
  bool encoded_byte_align;
};
extern const TiffFaxCoding kTiffFaxCodings[5];

// libtiff's coded data of the image, as one strip.
Bytes TiffFaxEncode(const FaxImage& image, TiffFax kind);

// `data` as the only strip of a Group 4 TIFF (FillOrder 1, MinIsWhite),
// decoded by libtiff: (width + 7) / 8 bytes a row, 1 = black. Throws when
// libtiff reports an error.
Bytes TiffDecodeGroup4(const Bytes& data, int width, int height);

}  // namespace kqtest
