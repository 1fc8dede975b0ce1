/*
 * Decodes a codestream into whole component images in two independent ways and measures how far
 * they differ. DumpComponents() uses the decoder under test: tile by tile it builds an engine per
 * component, pulls line after line, undoes the colour transform, and writes the rounded samples at
 * their place in the image. OpjComponents() runs opj_decompress and reads back its PGX files. Both
 * return components in the same order and integer form, which CompareComponents() relies on.
 */
#include "tests/jpeg2000/transform/component_dump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "jpeg2000/codestream/j2k_codestream.h"
#include "jpeg2000/coding/block_sample_decoder.h"
#include "jpeg2000/coding/sample_allocator.h"
#include "jpeg2000/transform/colour_transform.h"
#include "jpeg2000/transform/dwt_synthesis.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/j2k_memory_source.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kqtest {

namespace {

// Closes the codestream on every way out, including an exception. It holds only a reference, so it
// must be declared after the codestream, to be destroyed before it.
struct CodestreamCloser {
  ~CodestreamCloser() { codestream.close(); }
  j2k_codestream& codestream;
};

struct TileComponent {
  pull_engine engine;
  sample_line line;
  RegionDims region;
  bool reversible = false;
};

// A decoded sample as an integer of the component: reversible lines hold
// integers, the others values of nominal range -0.5 to 0.5.
int64_t ToInteger(const sample_line& line, int i, const ComponentImage& image) {
  double value;
  if (line.integers()) {
    value = line.sixteen_bit() ? line.words16()[i] : line.words32()[i];
  } else if (line.sixteen_bit()) {
    // The 16-bit words have 13 fraction bits, so 8192 is 1.0. At precision 8 a word of 2048 is
    // 0.25 and becomes 2048 * 2^-5 = 64, as the float 0.25 does below.
    value = std::ldexp(double(line.words16()[i]), image.precision - 13);
  } else {
    value = std::ldexp(double(line.floats()[i]), image.precision);
  }
  const double half = std::ldexp(1.0, image.precision - 1);
  // Decoded values are centred on zero, so unsigned components are shifted up by half their range:
  // at precision 8, 64 becomes 192.
  if (!image.is_signed) value += half;
  const double low = image.is_signed ? -half : 0, high = image.is_signed ? half - 1 : 2 * half - 1;
  // Clamps first and then rounds to nearest, halves upwards. The limits are integers, so rounding
  // cannot leave the range again: 255.3 becomes 255.
  return int64_t(std::floor(std::clamp(value, low, high) + 0.5));
}

}  // namespace

std::vector<ComponentImage> DumpComponents(const std::string& codestream, bool sixteen_bit,
                                           int discard_levels) {
  j2k_memory_source source(codestream, true);
  j2k_codestream stream;
  CodestreamCloser closer{stream};
  stream.open_input(&source);
  // Comes before the region and tile queries, whose results size the images and place the tiles.
  if (discard_levels > 0) stream.apply_input_restrictions(0, 0, discard_levels, 0, nullptr);
  std::vector<ComponentImage> images(size_t(stream.get_component_count()));
  std::vector<RegionDims> image_regions(images.size());
  for (size_t c = 0; c < images.size(); ++c) {
    stream.get_image_region(int(c), image_regions[c]);
    images[c].width = image_regions[c].size.x;
    images[c].height = image_regions[c].size.y;
    images[c].precision = stream.get_component_precision(int(c));
    images[c].is_signed = stream.get_component_signed(int(c));
    images[c].samples.assign(size_t(images[c].width) * size_t(images[c].height), 0);
  }
  sample_allocator allocator;
  RegionDims tiles;
  stream.get_tile_range(tiles);
  // The tile range need not start at 0, so both loops run from its position. Tile indices are
  // given with the row first.
  for (int ty = tiles.pos.y; ty < tiles.pos.y + tiles.size.y; ++ty) {
    for (int tx = tiles.pos.x; tx < tiles.pos.x + tiles.size.x; ++tx) {
      tile_handle tile = stream.open_tile({ty, tx});
      std::vector<TileComponent> components(size_t(tile.get_num_components()));
      int rows = 0;
      for (size_t c = 0; c < components.size(); ++c) {
        const tile_component_handle handle = tile.access_component(int(c));
        const resolution_handle top = handle.access_resolution();
        TileComponent& component = components[c];
        component.region = top.get_region();
        component.reversible = handle.get_reversible();
        // The highest resolution feeds the line. At level 0 there is no wavelet step to undo, so
        // the block decoder of the single subband delivers the samples directly.
        component.engine =
            top.get_res_level() > 0
                ? make_engine<dwt_synthesis>(top, &allocator, sixteen_bit, 1.0f)
                : make_engine<block_sample_decoder>(top.access_subband(0), &allocator, sixteen_bit, 1.0f);
        component.line.pre_create(&allocator, component.region.size.x, component.reversible,
                                  sixteen_bit);
        // Components with different sampling have different heights, so the row loop must run to
        // the tallest.
        rows = std::max(rows, component.region.size.y);
      }
      // Memory is handled in two phases: the engines and pre_create() are given the allocator
      // first, then the reservations are closed, and only after that do the lines get created.
      allocator.finish_reservations();
      for (TileComponent& component : components) component.line.create();
      const bool ycc = tile.get_ycc();
      for (int y = 0; y < rows; ++y) {
        for (TileComponent& component : components) {
          // A component that has run out of rows is not pulled again; its line is skipped when
          // storing too.
          if (y < component.region.size.y) component.engine->pull(component.line);
        }
        // Done on the unrounded lines, before ToInteger() clamps them. The standard allows this
        // transform only if the first three components share their sampling, so their lines belong
        // to the same row.
        if (ycc) {
          inverse_colour_transform(components[0].line, components[1].line, components[2].line, -1);
        }
        for (size_t c = 0; c < components.size(); ++c) {
          const TileComponent& component = components[c];
          if (y >= component.region.size.y) continue;
          ComponentImage& image = images[c];
          // Regions are in canvas coordinates, so the image's own origin is taken off: a tile
          // component at column 100 of an image that starts at 10 is stored from column 90.
          const int64_t iy = int64_t(component.region.pos.y) + y - image_regions[c].pos.y;
          const int64_t ix = int64_t(component.region.pos.x) - image_regions[c].pos.x;
          for (int x = 0; x < component.region.size.x; ++x) {
            image.samples[size_t(iy * image.width + ix + x)] = ToInteger(component.line, x, image);
          }
        }
      }
      // The engines and lines use the tile and the allocator's memory, so they are destroyed
      // before the tile is closed and the allocator restarted for the next one.
      components.clear();
      tile.close();
      allocator.restart();
    }
  }
  return images;
}

namespace {

ComponentImage ReadPgx(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  ComponentImage image;
  char sign = '+';
  int header_end = 0;
  // sscanf does not count %n among its results, so 4 means that the sign, precision, width and
  // height were all read. The letters ML mark samples stored with the most significant byte first.
  if (std::sscanf(bytes.c_str(), "PG ML %c %d %d %d%n", &sign, &image.precision, &image.width,
                  &image.height, &header_end) != 4) {
    throw std::runtime_error("not a PGX file: " + path);
  }
  image.is_signed = sign == '-';
  // Exactly one character, the line end, separates the header from the samples. Skipping more
  // could swallow a sample that looks like white space.
  size_t at = size_t(header_end) + 1;
  // A sample fills whole bytes, so 12 bits take two.
  const int bytes_per_sample = image.precision <= 8 ? 1 : image.precision <= 16 ? 2 : 4;
  const int bits = 8 * bytes_per_sample;
  image.samples.resize(size_t(image.width) * size_t(image.height));
  for (int64_t& sample : image.samples) {
    if (at + size_t(bytes_per_sample) > bytes.size()) throw std::runtime_error("PGX cut short");
    uint32_t value = 0;
    for (int b = 0; b < bytes_per_sample; ++b) value = (value << 8) | uint8_t(bytes[at++]);
    // The sign is extended from the top bit of the stored word, not of the precision: in two bytes
    // 0xFFFE is 65534 - 65536 = -2.
    sample = image.is_signed && (value >> (bits - 1)) ? int64_t(value) - (int64_t(1) << bits)
                                                      : int64_t(value);
  }
  return image;
}

}  // namespace

std::vector<ComponentImage> OpjComponents(const TempDir& dir, const std::string& codestream,
                                          int discard_levels) {
  const std::string input = dir.Join("oracle.j2k");
  WriteFileBytes(input, codestream);
  // Components of differing sampling are decoded one at a time: three of
  // them would otherwise be taken for colour and converted. Alike ones are
  // decoded together, so that the colour transform applies.
  const OpjFacts facts = OpjDump(input);
  bool alike = true;
  for (const OpjComponentFacts& c : facts.components) {
    alike = alike && c.dx == facts.components[0].dx && c.dy == facts.components[0].dy;
  }
  std::vector<ComponentImage> images;
  // Three alike components take one run that yields oracle0_0, oracle0_1 and oracle0_2; three
  // unlike ones take three runs yielding oracle0_0, oracle1_0 and oracle2_0. Either way the images
  // are collected in component order.
  for (int c = 0; c < (alike ? 1 : facts.numcomps); ++c) {
    const std::string stem = dir.Join("oracle" + std::to_string(c));
    std::vector<std::string> arguments = {"-i", input, "-o", stem + ".pgx"};
    if (!alike) arguments.insert(arguments.end(), {"-c", std::to_string(c)});
    if (discard_levels > 0) {
      arguments.push_back("-r");
      arguments.push_back(std::to_string(discard_levels));
    }
    const ProcessResult result = RunProgram(FindOnPath("opj_decompress"), arguments);
    if (!result.ExitedWith(0)) throw std::runtime_error("opj_decompress failed: " + result.err);
    for (int k = 0; k < (alike ? facts.numcomps : 1); ++k) {
      const std::string path = stem + "_" + std::to_string(k) + ".pgx";
      images.push_back(ReadPgx(path));
      // Removed once read, so that a later call with the same directory cannot pick up an old
      // output.
      std::remove(path.c_str());
    }
  }
  return images;
}

// Reports the largest absolute difference and the mean of the squared ones. If size, precision or
// sign disagree, it only fills in the mismatch text, such as "16x16 8u against 16x16 8s", and
// compares no samples, since the sample indices would not correspond.
ComponentDifference CompareComponents(const ComponentImage& got, const ComponentImage& expected) {
  ComponentDifference difference;
  if (got.width != expected.width || got.height != expected.height ||
      got.precision != expected.precision || got.is_signed != expected.is_signed) {
    difference.mismatch = std::to_string(got.width) + "x" + std::to_string(got.height) + " " +
                          std::to_string(got.precision) + (got.is_signed ? "s" : "u") +
                          " against " + std::to_string(expected.width) + "x" +
                          std::to_string(expected.height) + " " +
                          std::to_string(expected.precision) + (expected.is_signed ? "s" : "u");
    return difference;
  }
  double sum = 0;
  for (size_t i = 0; i < got.samples.size(); ++i) {
    const int64_t d = got.samples[i] - expected.samples[i];
    difference.peak = std::max(difference.peak, d < 0 ? -d : d);
    sum += double(d) * double(d);
  }
  // An image without samples counts as equal; dividing would give 0 / 0.
  difference.mean_square = got.samples.empty() ? 0 : sum / double(got.samples.size());
  return difference;
}

}  // namespace kqtest
