// Decodes every component of every tile of a raw code-stream through the
// line engines (block decoding, wavelet synthesis and the colour transform),
// on 16-bit or 32-bit lines, as many times as asked, and prints the median
// seconds of one decode and a checksum of the samples. With an output stem,
// also writes the components of 8-bit images as PGM files STEM_N.pgm, so
// that a run can be compared with an independent decoder.
//   jpeg2000_engines_bench FILE.j2k RUNS 16|32 [STEM]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jpeg2000/codestream/j2k_codestream.h"
#include "jpeg2000/coding/block_sample_decoder.h"
#include "jpeg2000/coding/sample_allocator.h"
#include "jpeg2000/jp2/j2k_compressed_source.h"
#include "jpeg2000/transform/colour_transform.h"
#include "jpeg2000/transform/dwt_synthesis.h"

namespace {

// Feeds the codec from a string already in memory, so a timed decode does no disk reads. Near the
// end it returns fewer bytes than asked for, and 0 once everything is used up.
class memory_source : public j2k_compressed_source {
 public:
  explicit memory_source(const std::string& bytes) : bytes_(bytes) {}
  int read(uint8_t* buffer, int count) override {
    // A negative count becomes 0 and the rest is capped by what remains, so position_ cannot pass
    // the end: with 10 bytes, position 8 and count 5, n is 2.
    const size_t n = std::min(size_t(std::max(count, 0)), bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return int(n);
  }

 private:
  // A reference, not a copy: the string must outlive this source.
  const std::string& bytes_;
  size_t position_ = 0;
};

// One component of the open tile. The same line is refilled for each row, so a row must be used
// before the next pull.
struct tile_component {
  pull_engine engine;
  sample_line line;
  RegionDims region;
};

struct component_image {
  int width = 0, height = 0;
  std::vector<uint8_t> gray;
};

// An 8-bit unsigned view of a decoded sample, for the PGM output.
uint8_t to_gray(const sample_line& line, int i) {
  double value;
  if (line.integers()) {
    // Integer lines hold whole sample values centred on zero, so only the shift below is needed.
    value = line.sixteen_bit() ? line.words16()[i] : line.words32()[i];
  } else {
    // Other lines hold fractions of the nominal range: 16-bit words count 1/8192 steps, so 1600
    // gives 50, and floats scale by 256, so 0.25 gives 64.
    value = line.sixteen_bit() ? line.words16()[i] / 32.0 : line.floats()[i] * 256.0;
  }
  // Adds 128 to undo the centring and 0.5 because the cast truncates: 50 becomes 178. The clamp
  // comes first, since converting an out-of-range double to uint8_t is undefined.
  return uint8_t(std::clamp(value + 128.5, 0.0, 255.0));
}

// One decode; adds the samples to `checksum`, fills `images` when given.
void decode(const std::string& bytes, bool sixteen_bit, uint64_t& checksum,
            std::vector<component_image>* images) {
  // Declared before the stream, so it is destroyed after it.
  memory_source source(bytes);
  j2k_codestream stream;
  stream.open_input(&source);
  if (images) {
    images->assign(size_t(stream.get_component_count()), {});
    for (size_t c = 0; c < images->size(); ++c) {
      RegionDims region;
      stream.get_image_region(int(c), region);
      (*images)[c] = {region.size.x, region.size.y,
                      std::vector<uint8_t>(size_t(region.size.x) * size_t(region.size.y))};
    }
  }
  sample_allocator allocator;
  RegionDims tiles;
  stream.get_tile_range(tiles);
  for (int ty = tiles.pos.y; ty < tiles.pos.y + tiles.size.y; ++ty) {
    for (int tx = tiles.pos.x; tx < tiles.pos.x + tiles.size.x; ++tx) {
      tile_handle tile = stream.open_tile({ty, tx});
      std::vector<tile_component> components(size_t(tile.get_num_components()));
      int rows = 0;
      // First pass: every engine and line registers with the shared allocator. The lines are
      // created only after finish_reservations, once all components have been through here.
      for (size_t c = 0; c < components.size(); ++c) {
        const tile_component_handle handle = tile.access_component(int(c));
        const resolution_handle top = handle.access_resolution();
        tile_component& component = components[c];
        component.region = top.get_region();
        // With no wavelet levels the single subband already is the image, so its block decoder
        // supplies the rows directly.
        component.engine =
            top.get_res_level() > 0
                ? make_engine<dwt_synthesis>(top, &allocator, sixteen_bit, 1.0f)
                : make_engine<block_sample_decoder>(top.access_subband(0), &allocator, sixteen_bit, 1.0f);
        component.line.pre_create(&allocator, component.region.size.x, handle.get_reversible(),
                                  sixteen_bit);
        // Subsampled components can be shorter, so the row loop runs to the tallest and the others
        // drop out early.
        rows = std::max(rows, component.region.size.y);
      }
      allocator.finish_reservations();
      for (tile_component& component : components) component.line.create();
      for (int y = 0; y < rows; ++y) {
        for (tile_component& component : components) {
          if (y < component.region.size.y) component.engine->pull(component.line);
        }
        // Works in place on the first three lines, so it must follow their pulls and precede the
        // checksum and the gray conversion.
        if (tile.get_ycc()) {
          inverse_colour_transform(components[0].line, components[1].line, components[2].line, -1);
        }
        for (size_t c = 0; c < components.size(); ++c) {
          const tile_component& component = components[c];
          if (y >= component.region.size.y) continue;
          const sample_line& line = component.line;
          for (int x = 0; x < component.region.size.x; ++x) {
            checksum = checksum * 31 + (sixteen_bit ? uint32_t(line.words16()[x])
                                        : line.integers() ? uint32_t(line.words32()[x])
                                                          : uint32_t(line.floats()[x] * 65536.0f));
          }
          // Timed runs pass no images, which keeps the gray conversion out of the measurement.
          if (!images) continue;
          component_image& image = (*images)[c];
          uint8_t* row = image.gray.data() + size_t(component.region.pos.y + y) * image.width +
                         component.region.pos.x;
          for (int x = 0; x < component.region.size.x; ++x) row[x] = to_gray(line, x);
        }
      }
      // The engines and lines were built on this tile and allocator, so they go before the tile
      // closes and the allocator restarts for the next one.
      components.clear();
      tile.close();
      allocator.restart();
    }
  }
  stream.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FILE.j2k RUNS 16|32 [STEM]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Text that is not a number gives 0, which is raised to 1, so there is always a median to print.
  const int runs = std::max(1, std::atoi(argv[2]));
  const bool sixteen_bit = std::string(argv[3]) == "16";
  try {
    std::vector<double> seconds;
    uint64_t checksum = 0;
    for (int run = 0; run < runs; ++run) {
      // Reset for each run, so the printed value describes one decode whatever RUNS is.
      checksum = 0;
      const auto start = std::chrono::steady_clock::now();
      decode(bytes, sixteen_bit, checksum, nullptr);
      seconds.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    // For an even count this takes the upper middle: of 4 runs, the third fastest.
    std::printf("%.3f %016llx\n", seconds[seconds.size() / 2], (unsigned long long)checksum);
    if (argc > 4) {
      std::vector<component_image> images;
      // An extra, untimed decode. The checksum has been printed by now, so what this adds to it is
      // not used.
      decode(bytes, sixteen_bit, checksum, &images);
      for (size_t c = 0; c < images.size(); ++c) {
        std::ofstream out(std::string(argv[4]) + "_" + std::to_string(c) + ".pgm",
                          std::ios::binary);
        out << "P5\n" << images[c].width << ' ' << images[c].height << "\n255\n";
        out.write(reinterpret_cast<const char*>(images[c].gray.data()),
                  std::streamsize(images[c].gray.size()));
      }
    }
  } catch (...) {
    std::fprintf(stderr, "decoding failed\n");
    return 1;
  }
  return 0;
}
