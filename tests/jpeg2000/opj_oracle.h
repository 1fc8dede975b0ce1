// The independent JPEG 2000 tools as fixture maker and oracle: images the
// tests write, compressed by opj_compress, and the parameters that opj_dump
// reports of a code-stream.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kqtest {

// Source images of 200 × 150 written into `dir`; each answers its path.
std::string WriteGrayPgm(const TempDir& dir);
std::string WriteColourPpm(const TempDir& dir);
// Raw big-endian 12-bit signed samples of one component.
std::string WriteSigned12Raw(const TempDir& dir);
// Raw 8-bit samples of three components, the last two sub-sampled by 2.
std::string WriteSubsampledRaw(const TempDir& dir);

enum class OpjSource { gray, colour, signed12, subsampled };
// Writes the image of `source` into `dir` and adds the options that the raw
// forms need; answers its path.
std::string WriteOpjSource(const TempDir& dir, OpjSource source, std::vector<std::string>& options);

// Runs opj_compress on `input` with `options` and answers the code-stream.
// Throws std::runtime_error when the tool is missing or fails.
std::string OpjCompress(const TempDir& dir, const std::string& input,
                        const std::vector<std::string>& options);

struct OpjComponentFacts {
  int dx = 0, dy = 0, prec = 0, sgnd = 0;
  int csty = 0, numresolutions = 0, cblkw = 0, cblkh = 0, cblksty = 0, qmfbid = 0;
  std::vector<std::pair<int, int>> precincts;  // (w, h) exponents, lowest resolution first
  int qntsty = 0, numgbits = 0;
  std::vector<std::pair<int, int>> steps;  // (m, e)
  int roishift = 0;
};

struct OpjFacts {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, numcomps = 0;
  int tx0 = 0, ty0 = 0, tdx = 0, tdy = 0;
  int csty = 0, prg = 0, numlayers = 0, mct = 0;
  int tw = 0, th = 0;  // tile columns and rows
  std::vector<OpjComponentFacts> components;
  // With `verbose`: the end of the main header and its markers (code,
  // position, length with the marker).
  int main_header_end = -1;
  struct Marker {
    int type, pos, len;
  };
  std::vector<Marker> markers;
};

// What opj_dump reports of the main header of the code-stream in `path`.
OpjFacts OpjDump(const std::string& path, bool verbose = false);

}  // namespace kqtest
