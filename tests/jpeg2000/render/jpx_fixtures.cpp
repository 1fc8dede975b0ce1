/*
 * Runs the OpenJPEG command line tools in a test's temporary directory and reads back the files
 * they write, so that the module's decode can be measured against an independent one. Bytes from
 * CompressTo, directly or after DeclareJ2kSize, go to ModuleDecode; the reference path runs
 * through ReadPnm and, for ReferenceDecode, ToImage8, and ends in the same Image8 shape, which
 * Compare needs. Tool and file trouble is thrown as std::runtime_error, while a refusal by the
 * module or a mismatch of shapes is recorded as a gtest failure and execution goes on.
 */
#include "tests/jpeg2000/render/jpx_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "codec/jpx_module.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/jp2_box_builder.h"
#include "tests/support/process_runner.h"

namespace kqtest {

namespace {

// A throw also stops the callers, which would otherwise go on to read an output that is absent or
// left from an earlier run.
void RunTool(const std::string& name, const std::vector<std::string>& arguments) {
  const std::string program = FindOnPath(name);
  if (program.empty()) throw std::runtime_error(name + " is not installed (libopenjp2-tools)");
  const ProcessResult result = RunProgram(program, arguments);
  if (!result.ExitedWith(0)) throw std::runtime_error(name + " failed: " + result.out + result.err);
}

// The next word of a PNM header, past white space and comments.
std::string NextToken(const std::string& bytes, size_t& at) {
  // The cast keeps bytes above 127 from reaching isspace as negative values, for which its
  // behaviour is undefined.
  while (at < bytes.size() && (std::isspace(uint8_t(bytes[at])) || bytes[at] == '#')) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else {
      ++at;
    }
  }
  // The word ends before its white space, which stays unread; ReadPnm counts on that after the
  // last header field. At the end of the data the word is empty, and std::stoi then throws.
  const size_t start = at;
  while (at < bytes.size() && !std::isspace(uint8_t(bytes[at]))) ++at;
  return bytes.substr(start, at - start);
}

int HeaderNumber(const std::string& bytes, size_t& at) { return std::stoi(NextToken(bytes, at)); }

// Samples of more than 8 bits brought to 8 as (x + 2^(P-9)) >> (P - 8),
// clamped.
Image8 ToImage8(const Pnm& pnm) {
  Image8 image{pnm.width, pnm.height, pnm.depth, {}};
  // The smallest bit count that holds maxval: 255 gives 8, 4095 gives 12.
  int precision = 1;
  while ((1 << precision) - 1 < pnm.maxval) ++precision;
  image.samples.resize(pnm.samples.size());
  for (size_t i = 0; i < pnm.samples.size(); ++i) {
    int value = pnm.samples[i];
    // At 12 bits, 4095 becomes (4095 + 8) >> 4 = 256, hence the clamp below. Samples of 8 bits or
    // fewer keep their values and are not stretched to 255.
    if (precision > 8) value = (value + (1 << (precision - 9))) >> (precision - 8);
    image.samples[i] = uint8_t(std::min(value, 255));
  }
  return image;
}

}  // namespace

std::string CompressTo(const TempDir& dir, const std::string& input, const std::string& output_name,
                       const std::vector<std::string>& options) {
  const std::string output = dir.Join(output_name);
  std::vector<std::string> arguments = {"-i", input, "-o", output};
  arguments.insert(arguments.end(), options.begin(), options.end());
  RunTool("opj_compress", arguments);
  return ReadFileBytes(output);
}

Pnm ReadPnm(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  Pnm image;
  size_t at = 0;
  image.magic = NextToken(bytes, at);
  if (image.magic == "P7") {
    // P7 fields are read as pairs of key and value, those not listed being dropped. The bound on
    // `at` ends the loop when ENDHDR is missing.
    for (std::string key = NextToken(bytes, at); key != "ENDHDR" && at < bytes.size();
         key = NextToken(bytes, at)) {
      const std::string value = NextToken(bytes, at);
      if (key == "WIDTH") image.width = std::stoi(value);
      if (key == "HEIGHT") image.height = std::stoi(value);
      if (key == "DEPTH") image.depth = std::stoi(value);
      if (key == "MAXVAL") image.maxval = std::stoi(value);
    }
  } else if (image.magic == "P5" || image.magic == "P6") {
    image.width = HeaderNumber(bytes, at);
    image.height = HeaderNumber(bytes, at);
    image.maxval = HeaderNumber(bytes, at);
    image.depth = image.magic == "P6" ? 3 : 1;
  } else {
    throw std::runtime_error("not a binary PNM: " + path);
  }
  // Exactly one white space byte parts the header from the samples. Skipping more could swallow
  // samples whose value is that of a space or newline.
  ++at;
  const size_t count = size_t(image.width) * size_t(image.height) * size_t(image.depth);
  const size_t width = image.maxval > 255 ? 2 : 1;
  // The match is exact, so trailing bytes are refused as well as a short file, and the loop below
  // needs no bounds check of its own.
  if (bytes.size() != at + count * width) {
    throw std::runtime_error("PNM of the wrong size: " + path);
  }
  image.samples.resize(count);
  for (size_t i = 0; i < count; ++i, at += width) {
    // Wide samples are stored high byte first: 0x01 0x02 reads as 258.
    image.samples[i] =
        width == 2 ? uint8_t(bytes[at]) << 8 | uint8_t(bytes[at + 1]) : uint8_t(bytes[at]);
  }
  return image;
}

Pnm ReferencePnm(const TempDir& dir, const std::string& path,
                 const std::vector<std::string>& options) {
  const std::string pnm = dir.Join("reference.pnm");
  std::vector<std::string> arguments = {"-i", path, "-o", pnm};
  arguments.insert(arguments.end(), options.begin(), options.end());
  RunTool("opj_decompress", arguments);
  return ReadPnm(pnm);
}

std::vector<Pnm> ReferenceComponents(const TempDir& dir, const std::string& path) {
  RunTool("opj_decompress",
          {"-i", path, "-o", dir.Join("components.pnm"), "-threads", "1", "-split-pnm"});
  std::vector<Pnm> components;
  for (int c = 0;; ++c) {
    // The number of components is not asked for: files are probed from 0 upwards until one cannot
    // be opened.
    const std::string name = dir.Join("components_" + std::to_string(c) + ".pgm");
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) break;
    std::fclose(file);
    components.push_back(ReadPnm(name));
    // Left in place, this file could be taken for a component of a later image with fewer of them
    // in the same directory.
    std::remove(name.c_str());
  }
  return components;
}

Image8 ReferenceDecode(const TempDir& dir, const std::string& path,
                       const std::vector<std::string>& options) {
  return ToImage8(ReferencePnm(dir, path, options));
}

std::string DeclareJ2kSize(const std::string& codestream, uint32_t width, uint32_t height) {
  J2kHeaders headers = SplitJ2kHeaders(codestream);
  for (J2kSegment& segment : headers.segments) {
    if (segment.code != kMarkerSIZ) continue;
    // Xsiz and Ysiz follow the two-byte Rsiz. They are the far edges on the reference grid, so
    // they equal the image's size only while its offsets are 0.
    segment.body.replace(2, 8, Be32(width) + Be32(height));
  }
  return JoinJ2kHeaders(headers, codestream);
}

Image8 ModuleDecode(const std::string& bytes, bool use_jp2_mapping) {
  JpxModule module;
  JpxDecoder* decoder =
      module.CreateDecoder(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
  Image8 image;
  if (!decoder) {
    ADD_FAILURE() << "the module cannot open the image";
    return image;
  }
  uint32_t width = 0, height = 0, components = 0, colours = 0;
  module.GetImageInfo(decoder, &width, &height, &components, &colours);
  image.width = int(width);
  image.height = int(height);
  image.channels = use_jp2_mapping ? int(colours) : int(components);
  image.samples.assign(size_t(width) * height * size_t(image.channels), 0);
  std::vector<uint8_t> offsets(size_t(image.channels));
  // Channel c goes to byte c of the pixel, and rows are packed without padding, as Compare
  // expects.
  for (size_t c = 0; c < offsets.size(); ++c) offsets[c] = uint8_t(c);
  const int result = module.Decode(decoder, image.samples.data(), int(width) * image.channels,
                                   use_jp2_mapping, offsets.data());
  // The decoder is released before the result is looked at, so a failed decode frees it too.
  module.DestroyDecoder(decoder);
  if (result != 1) ADD_FAILURE() << "the module's decode failed";
  return image;
}

double Psnr(const Pnm& ours, const Pnm& reference) {
  EXPECT_EQ(ours.width, reference.width);
  EXPECT_EQ(ours.height, reference.height);
  EXPECT_EQ(ours.depth, reference.depth);
  EXPECT_EQ(ours.maxval, reference.maxval);
  // The expectations above do not return, so this keeps the loop within both vectors.
  if (ours.samples.size() != reference.samples.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < ours.samples.size(); ++i) {
    const double d = ours.samples[i] - reference.samples[i];
    sum += d * d;
  }
  if (sum == 0) return INFINITY;
  // With maxval 255 and each sample off by 1, sum equals the sample count and the result is 10 *
  // log10(65025), about 48.1 dB.
  return 10 * std::log10(double(ours.maxval) * ours.maxval * double(ours.samples.size()) / sum);
}

Difference Compare(const Image8& ours, const Image8& reference) {
  Difference difference;
  if (ours.width != reference.width || ours.height != reference.height ||
      ours.channels != reference.channels) {
    ADD_FAILURE() << "sizes differ: " << ours.width << "x" << ours.height << "x" << ours.channels
                  << " against " << reference.width << "x" << reference.height << "x"
                  << reference.channels;
    // One more than 8-bit samples can differ by, so a limit on the peak fails as well; mse keeps
    // its 0.
    difference.peak = 256;
    return difference;
  }
  double sum = 0;
  for (size_t i = 0; i < ours.samples.size(); ++i) {
    const int d = std::abs(int(ours.samples[i]) - int(reference.samples[i]));
    difference.peak = std::max(difference.peak, d);
    sum += double(d) * d;
  }
  // Two empty images of the same shape give 0 here, not the NaN of 0 / 0.
  difference.mse = ours.samples.empty() ? 0 : sum / double(ours.samples.size());
  return difference;
}

}  // namespace kqtest
