/*
 * Builds known samples, writes them as a PNM or BMP image, has opj_compress code that image, and
 * returns the stream together with the samples a decoder must give back. The PNM route stores each
 * sample in a common 8- or 16-bit container and afterwards rewrites the precision in the SIZ
 * marker, both in memory and on disk. The BMP route needs no such rewrite, since its channel masks
 * carry the bit depths. Both write to the same output name, so a directory holds one stream at a
 * time.
 */
#include "tests/jpeg2000/render/mixed_precision_streams.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "jpeg2000/codestream/marker_codes.h"
#include "tests/jpeg2000/render/jpx_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/j2k_codestream_tools.h"

namespace kqtest {
namespace {

// Samples of every component: noise, with the extremes in columns 8 and 9.
std::vector<std::vector<int>> MakeSamples(const std::vector<ComponentForm>& forms, int width,
                                          int height) {
  std::vector<std::vector<int>> samples(forms.size());
  // A fixed seed gives the same samples on every run; the unsigned product below wraps by
  // definition.
  uint32_t noise = 2026;
  for (size_t c = 0; c < forms.size(); ++c) {
    // The two's complement range: 5 signed bits give -16 to 15, and 1 signed bit gives -1 to 0.
    const int low = forms[c].is_signed ? -(1 << (forms[c].bits - 1)) : 0;
    const int high = low + (1 << forms[c].bits) - 1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        noise = noise * 1103515245u + 12345u;
        // The shift drops the generator's lowest bits, which repeat after very few steps. The 24
        // bits left still cover the widest range, 65536 values.
        const int value = low + int((noise >> 8) % uint32_t(high - low + 1));
        // An image needs ten columns to hold both extremes; one of nine has only the largest
        // value.
        samples[c].push_back(x == 8 ? high : x == 9 ? low : value);
      }
    }
  }
  return samples;
}

// The casts keep the low byte of each part, so 0x7C00 becomes 0x00, 0x7C. Zero bytes survive
// because the string is built from a list, not from a C string.
std::string Le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v) + Le16(v >> 16); }

MixedStream Compress(const TempDir& dir, MixedStream stream, const std::string& source,
                     const std::vector<std::string>& options) {
  stream.path = dir.Join("mixed.j2k");
  stream.codestream = CompressTo(dir, source, "mixed.j2k", options);
  return stream;
}

}  // namespace

MixedStream MakeMixedStream(const TempDir& dir, const std::vector<ComponentForm>& forms, int width,
                            int height, const std::vector<std::string>& options) {
  const size_t count = forms.size();
  if (count != 1 && count != 3 && count != 4) {
    throw std::invalid_argument("opj_compress takes one, three or four components");
  }
  MixedStream stream{{}, {}, width, height, forms, MakeSamples(forms, width, height)};
  // One component above 8 bits puts all of them in 16-bit containers, as a PNM has a single
  // maximum value for the whole image.
  const bool deep = std::any_of(forms.begin(), forms.end(),
                                [](const ComponentForm& form) { return form.bits > 8; });
  const int container = deep ? 16 : 8;
  const std::string size = std::to_string(width) + " " + std::to_string(height);
  const std::string top = std::to_string((1 << container) - 1);
  std::string pnm = count == 1   ? "P5\n" + size + "\n" + top + "\n"
                    : count == 3 ? "P6\n" + size + "\n" + top + "\n"
                                 : "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " +
                                       std::to_string(height) + "\nDEPTH 4\nMAXVAL " + top +
                                       "\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  // The container's level shift leaves the value that the declared
  // precision's level shift leaves.
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    for (size_t c = 0; c < count; ++c) {
      // For 5 unsigned bits, 31 is centred to 15 and stored as 143 in a byte; the encoder
      // subtracts 128 and codes 15 again. A signed sample is already centred: -16 is stored as
      // 112.
      const int centred =
          stream.samples[c][i] - (forms[c].is_signed ? 0 : 1 << (forms[c].bits - 1));
      const int stored = centred + (1 << (container - 1));
      if (deep) pnm.push_back(char(stored >> 8));
      pnm.push_back(char(stored));
    }
  }
  const std::string source = dir.Join(count == 1   ? "mixed.pgm"
                                      : count == 3 ? "mixed.ppm"
                                                   : "mixed.pam");
  WriteFileBytes(source, pnm);
  stream = Compress(dir, std::move(stream), source, options);
  J2kHeaders headers = SplitJ2kHeaders(stream.codestream);
  for (J2kSegment& segment : headers.segments) {
    if (segment.code != kMarkerSIZ) continue;
    // Rsiz, eight 32-bit sizes and offsets and Csiz come before the three
    // bytes of each component, its Ssiz first.
    for (size_t c = 0; c < count; ++c) {
      // The top bit marks a signed component and the rest hold the precision less one: signed 5
      // bits give 0x84, unsigned 12 bits 0x0B.
      segment.body[36 + 3 * c] = char((forms[c].is_signed ? 0x80 : 0) | (forms[c].bits - 1));
    }
  }
  stream.codestream = JoinJ2kHeaders(headers, stream.codestream);
  // Replaces the file opj_compress wrote, or opj_decompress would still read the container's
  // precision there.
  WriteFileBytes(stream.path, stream.codestream);
  return stream;
}

MixedStream MakeArgb1555Stream(const TempDir& dir, int width, int height,
                               const std::vector<std::string>& options) {
  const std::vector<ComponentForm> forms = {{5, false}, {5, false}, {5, false}, {1, false}};
  MixedStream stream{{}, {}, width, height, forms, MakeSamples(forms, width, height)};
  // BMP rows are padded to a multiple of four bytes: 33 pixels take 66 bytes and fill 68.
  const size_t row_bytes = (size_t(width) * 2 + 3) / 4 * 4;
  std::string pixels;
  for (int y = height - 1; y >= 0; --y) {  // bottom-up
    std::string row;
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      // Components 0 to 2 are red, green and blue, and component 3 is the alpha bit on top. Alpha
      // 1, red 31, green 0 and blue 1 pack to 0xFC01.
      row += Le16(uint32_t(stream.samples[3][i] << 15 | stream.samples[0][i] << 10 |
                           stream.samples[1][i] << 5 | stream.samples[2][i]));
    }
    row.resize(row_bytes, '\0');
    pixels += row;
  }
  // A version 4 header (108 bytes) with the four channel masks.
  std::string info = Le32(108) + Le32(uint32_t(width)) + Le32(uint32_t(height)) + Le16(1) +
                     Le16(16) + Le32(3) + Le32(uint32_t(pixels.size())) + Le32(2835) + Le32(2835) +
                     Le32(0) + Le32(0) + Le32(0x7C00) + Le32(0x03E0) + Le32(0x001F) + Le32(0x8000) +
                     Le32(0x73524742);
  // The fields above take 60 bytes; the remaining 48 stay zero.
  info.resize(108, '\0');
  const uint32_t offset = 14 + 108;
  const std::string file =
      "BM" + Le32(offset + uint32_t(pixels.size())) + Le32(0) + Le32(offset) + info + pixels;
  const std::string source = dir.Join("argb1555.bmp");
  WriteFileBytes(source, file);
  return Compress(dir, std::move(stream), source, options);
}

}  // namespace kqtest
