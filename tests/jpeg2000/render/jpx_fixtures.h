// JPEG 2000 files made by opj_compress, decoded by opj_decompress as the
// reference and by the JPEG 2000 module, as 8-bit interleaved images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kqtest {

struct Image8 {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> samples;
};

// Runs opj_compress on `input` into `dir`/`output_name` (its extension picks
// JP2 or a raw code-stream) and answers the file's bytes.
std::string CompressTo(const TempDir& dir, const std::string& input, const std::string& output_name,
                       const std::vector<std::string>& options);
// A binary PNM (P5, P6 or P7) with its samples at their own precision.
struct Pnm {
  std::string magic;
  int width = 0, height = 0, depth = 0, maxval = 0;
  std::vector<int> samples;
};
// Throws std::runtime_error for a file that is not one, or not of its size.
Pnm ReadPnm(const std::string& path);
// Peak signal to noise ratio of `ours` against `reference`, infinity when
// they are equal; both must have the same shape and scale (a failed
// expectation otherwise).
double Psnr(const Pnm& ours, const Pnm& reference);
// opj_decompress's PGM or PPM of the file at `path`.
Pnm ReferencePnm(const TempDir& dir, const std::string& path,
                 const std::vector<std::string>& options = {});
// opj_decompress's decode of every component at its own resolution.
std::vector<Pnm> ReferenceComponents(const TempDir& dir, const std::string& path);
// The same with samples of more than 8 bits brought to 8 as
// (x + 2^(P-9)) >> (P - 8), clamped.
Image8 ReferenceDecode(const TempDir& dir, const std::string& path,
                       const std::vector<std::string>& options = {});
// The module's decode: channel i at byte i of each pixel. Fails the
// current test (and answers an empty image) when the module refuses.
Image8 ModuleDecode(const std::string& bytes, bool use_jp2_mapping);

// The code-stream with SIZ declaring an image of `width` × `height`, its
// tiles left as they were: only the tiles of the original image have data.
std::string DeclareJ2kSize(const std::string& codestream, uint32_t width, uint32_t height);

struct Difference {
  int peak = 0;
  double mse = 0;
};
// Sizes must agree (a failed expectation otherwise).
Difference Compare(const Image8& ours, const Image8& reference);

}  // namespace kqtest
