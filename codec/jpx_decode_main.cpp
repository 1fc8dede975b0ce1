// jpx-decode IN OUT: decodes a JP2 file or raw JPEG 2000 code-stream with the
// JPEG 2000 module into a PGM (one colour channel) or PPM (three). Exit 0, or
// 1 with the reason on standard error and no output file.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "codec/jpx_module.h"

namespace {

int Fail(const std::string& reason) {
  std::fprintf(stderr, "jpx-decode: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: jpx-decode IN OUT.ppm");
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
  if (size < 0 || size > 0xFFFFFFFF) return Fail(std::string("cannot read ") + argv[1]);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(data.data()), size)) {
    return Fail(std::string("cannot read ") + argv[1]);
  }
  JpxModule module;
  JpxDecoder* decoder = module.CreateDecoder(data.data(), uint32_t(data.size()));
  if (!decoder) return Fail("not a JPEG 2000 image that can be opened");
  uint32_t width = 0, height = 0, components = 0, colours = 0;
  module.GetImageInfo(decoder, &width, &height, &components, &colours);
  // A JP2 file is rendered through its header; a raw code-stream's first
  // components are taken as grey or RGB.
  const bool use_jp2 = colours > 0;
  const uint32_t channels = use_jp2 ? colours : components;
  const uint32_t shown = (use_jp2 ? colours : components) >= 3 ? 3 : 1;
  if (use_jp2 && colours != 1 && colours != 3) {
    module.DestroyDecoder(decoder);
    return Fail("only grey and three-colour images can be written");
  }
  std::vector<uint8_t> pixels(size_t(width) * height * channels);
  std::vector<uint8_t> offsets(channels);
  for (uint32_t c = 0; c < channels; ++c) offsets[c] = uint8_t(c);
  const int decoded = channels > 255 ? 0
                                     : module.Decode(decoder, pixels.data(), int(width * channels),
                                                     use_jp2, offsets.data());
  module.DestroyDecoder(decoder);
  if (decoded != 1) return Fail("the image cannot be decoded");
  std::string out = (shown == 3 ? "P6\n" : "P5\n") + std::to_string(width) + " " +
                    std::to_string(height) + "\n255\n";
  out.reserve(out.size() + size_t(width) * height * shown);
  for (size_t p = 0; p < size_t(width) * height; ++p) {
    out.append(reinterpret_cast<const char*>(&pixels[p * channels]), shown);
  }
  std::ofstream file(argv[2], std::ios::binary);
  if (!file.write(out.data(), std::streamsize(out.size()))) {
    std::remove(argv[2]);
    return Fail(std::string("cannot write ") + argv[2]);
  }
  return 0;
}
