// jpx-decode as a user runs it: deep images come out as 16-bit PNM equal to
// (or close to) what opj_decompress writes, four components as PAM, and a
// file that does not decode whole gives a non-zero exit, the decoder's
// message and no output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "codec/jpx_module.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "tests/jpeg2000/codestream/packed_header_streams.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/render/jpx_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/jp2_box_builder.h"
#include "tests/support/process_runner.h"

namespace kqtest {
namespace {

// A 12-bit grey picture of `size` square: smooth shading, edges and noise.
std::string WriteGrey12Pgm(const TempDir& dir, int size) {
  std::string pgm = "P5\n" + std::to_string(size) + " " + std::to_string(size) + "\n4095\n";
  uint32_t noise = 12345;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      noise = noise * 1103515245u + 12345u;
      int v = 600 + x * 9 + y * 5 + int((noise >> 16) % 200) + ((x / 40 + y / 40) % 2 ? 900 : 0);
      v = std::min(v, 4095);
      pgm.push_back(char(v >> 8));
      pgm.push_back(char(v & 0xFF));
    }
  }
  const std::string path = dir.Join("grey12.pgm");
  WriteFileBytes(path, pgm);
  return path;
}

ProcessResult RunJpxDecode(const std::vector<std::string>& arguments) {
  return RunProgram(BuiltProgram("jpx-decode"), arguments);
}

TEST(JpxDecodeTool, DeepImagesMatchTheReference) {
  TempDir dir;
  const std::string grey12 = WriteGrey12Pgm(dir, 256);
  struct Case {
    const char* name;
    std::vector<std::string> options;
    double least_psnr;  // infinity: identical
  };
  const Case cases[] = {
      {"12-bit lossless", {}, INFINITY},
      {"12-bit 9/7 in three layers", {"-I", "-n", "6", "-r", "20,10,1", "-b", "64,64"}, 40},
      {"12-bit lossless in layers, 32 x 128 blocks", {"-r", "20,1", "-b", "32,128"}, INFINITY},
      // Rows come out once the last tile across has written them.
      {"12-bit lossless in 100 x 70 tiles", {"-t", "100,70", "-n", "3"}, INFINITY},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CompressTo(dir, grey12, "deep.j2k", test.options);
    const ProcessResult run = RunJpxDecode({dir.Join("deep.j2k"), dir.Join("ours.pgm")});
    ASSERT_TRUE(run.ExitedWith(0)) << run.err;
    const Pnm ours = ReadPnm(dir.Join("ours.pgm"));
    const Pnm reference = ReferencePnm(dir, dir.Join("deep.j2k"), {"-threads", "1"});
    EXPECT_EQ(ours.maxval, 4095);
    const double psnr = Psnr(ours, reference);
    if (std::isinf(test.least_psnr)) {
      EXPECT_TRUE(std::isinf(psnr)) << psnr << " dB";
    } else {
      EXPECT_GE(psnr, test.least_psnr);
    }
  }
}

// Runs jpx-decode on `file` in `dir` and answers its output, failing the
// test when it does not exit 0.
Pnm DecodeWithTool(const TempDir& dir, const std::string& file) {
  const ProcessResult run = RunJpxDecode({dir.Join(file), dir.Join("ours.pnm")});
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  return run.ExitedWith(0) ? ReadPnm(dir.Join("ours.pnm")) : Pnm{};
}

// The stream with the exponent of its lowest band (the first of QCD)
// lowered by `by`: its blocks then code more passes than the band's
// magnitude planes hold.
std::string LowerFirstExponent(const std::string& codestream, int by) {
  J2kHeaders headers = SplitJ2kHeaders(codestream);
  for (J2kSegment& segment : headers.segments) {
    if (segment.code == kMarkerQCD) segment.body[1] = char(uint8_t(segment.body[1]) - (by << 3));
  }
  return JoinJ2kHeaders(headers, codestream);
}

TEST(JpxDecodeTool, PassesBeyondTheMagnitudePlanesAreSkipped) {
  TempDir dir;
  const std::string lossless =
      CompressTo(dir, WriteGrey12Pgm(dir, 256), "deep.j2k", {"-b", "64,64"});
  WriteFileBytes(dir.Join("lowered.j2k"), LowerFirstExponent(lossless, 4));
  const Pnm ours = DecodeWithTool(dir, "lowered.j2k");
  const Pnm reference = ReferencePnm(dir, dir.Join("lowered.j2k"), {"-threads", "1"});
  EXPECT_TRUE(std::isinf(Psnr(ours, reference)));
}

TEST(JpxDecodeTool, PackedHeadersOfEmptyPacketsOutlastTheData) {
  TempDir dir;
  // Lossless by the second layer: the third layer's packets are empty, and
  // their headers still wait in the packed segments when the data ends.
  const std::string source =
      CompressTo(dir, WriteGrayPgm(dir), "source.j2k", {"-SOP", "-EPH", "-n", "3", "-r", "20,1,1"});
  for (Packed where : {Packed::ppm, Packed::ppt}) {
    SCOPED_TRACE(where == Packed::ppm ? "PPM" : "PPT");
    // The tile-part bounded by its length, and running to EOC (Psot 0).
    const std::string bounded = MovePacketHeaders(source, where, false);
    const J2kHeaders headers = SplitJ2kHeaders(bounded);
    const size_t sot = headers.segments[headers.TilePartStart()].offset;
    const std::string to_end = ChangeJ2kField(bounded, sot + 6, 0, 4);
    for (const std::string& stream : {bounded, to_end}) {
      WriteFileBytes(dir.Join("packed.j2k"), stream);
      const Pnm ours = DecodeWithTool(dir, "packed.j2k");
      const Pnm reference = ReferencePnm(dir, dir.Join("packed.j2k"), {"-threads", "1"});
      EXPECT_TRUE(std::isinf(Psnr(ours, reference)));
    }
  }
}

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

TEST(JpxDecodeTool, SubSampledComponentsKeepTheirOwnGrid) {
  TempDir dir;
  // Three components of 64 × 16 samples at full resolution; the first is
  // sub-sampled, its sample n covering canvas columns n × dx to
  // (n + 1) × dx - 1, and likewise down.
  struct Case {
    const char* name;
    int dx, dy;
    int x0, y0;  // the image's offset on the canvas
  };
  const Case cases[] = {
      {"by 4 across, 4 in", 4, 1, 4, 0},
      {"by 4 across, 5 in", 4, 1, 5, 0},
      {"by 2 down, 3 down", 1, 2, 0, 3},
      {"by 3 and 2, 6 in and 1 down", 3, 2, 6, 1},
  };
  const int width = 64, height = 16;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const int first_row = CeilDiv(test.y0, test.dy), first_column = CeilDiv(test.x0, test.dx);
    const int rows = CeilDiv(test.y0 + height, test.dy) - first_row;
    const int columns = CeilDiv(test.x0 + width, test.dx) - first_column;
    std::string raw;
    for (int i = 0; i < rows * columns; ++i) raw.push_back(char(i * 37 % 256));
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < width * height; ++i) raw.push_back(char((i * 5 + c * 50) % 256));
    }
    WriteFileBytes(dir.Join("image.raw"), raw);
    const std::string format = std::to_string(width) + "," + std::to_string(height) + ",3,8,u@" +
                               std::to_string(test.dx) + "x" + std::to_string(test.dy) + ":1x1:1x1";
    const std::string offset = std::to_string(test.x0) + "," + std::to_string(test.y0);
    CompressTo(dir, dir.Join("image.raw"), "sub.j2k", {"-F", format, "-d", offset, "-n", "2"});
    const Pnm ours = DecodeWithTool(dir, "sub.j2k");
    const std::vector<Pnm> reference = ReferenceComponents(dir, dir.Join("sub.j2k"));
    ASSERT_EQ(reference.size(), 3u);
    ASSERT_EQ(reference[0].width, columns);
    ASSERT_EQ(reference[0].height, rows);
    ASSERT_EQ(ours.width, width);
    ASSERT_EQ(ours.height, height);
    // Every pixel shows the sample whose cell holds it; the pixels before
    // the first whole cell show the first sample.
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int row = std::clamp((y + test.y0) / test.dy - first_row, 0, rows - 1);
        const int column = std::clamp((x + test.x0) / test.dx - first_column, 0, columns - 1);
        const size_t pixel = size_t(y * width + x) * 3;
        wrong += ours.samples[pixel] != reference[0].samples[size_t(row * columns + column)];
        for (int c = 1; c < 3; ++c) {
          wrong += ours.samples[pixel + size_t(c)] !=
                   reference[size_t(c)].samples[size_t(y * width + x)];
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(JpxDecodeTool, WritesTheFormatTheImageNeeds) {
  TempDir dir;
  CompressTo(dir, WriteGrey12Pgm(dir, 64), "deep.j2k", {});
  CompressTo(dir, WriteColourPpm(dir), "colour.jp2", {});
  std::string rgba = "P7\nWIDTH 40\nHEIGHT 30\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (int i = 0; i < 40 * 30 * 4; ++i) rgba.push_back(char(i * 7 % 251));
  WriteFileBytes(dir.Join("rgba.pam"), rgba);
  CompressTo(dir, dir.Join("rgba.pam"), "rgba.j2k", {"-n", "3"});
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* magic;
    int depth, maxval;
  };
  const Case cases[] = {
      {"12 bits", {dir.Join("deep.j2k"), dir.Join("out")}, "P5", 1, 4095},
      {"12 bits forced to 8", {"--8bit", dir.Join("deep.j2k"), dir.Join("out")}, "P5", 1, 255},
      {"sRGB JP2", {dir.Join("colour.jp2"), dir.Join("out")}, "P6", 3, 255},
      {"four components", {dir.Join("rgba.j2k"), dir.Join("out")}, "P7", 4, 255},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const ProcessResult run = RunJpxDecode(test.arguments);
    ASSERT_TRUE(run.ExitedWith(0)) << run.err;
    const Pnm out = ReadPnm(dir.Join("out"));
    EXPECT_EQ(out.magic, test.magic);
    EXPECT_EQ(out.depth, test.depth);
    EXPECT_EQ(out.maxval, test.maxval);
    if (out.depth == 4) {
      int wrong = 0;
      for (size_t i = 0; i < out.samples.size(); ++i) wrong += out.samples[i] != int(i * 7 % 251);
      EXPECT_EQ(wrong, 0);
    }
  }
  // 8 bits forced: the 12-bit samples rounded to their top 8 bits.
  const Pnm deep = ReferencePnm(dir, dir.Join("deep.j2k"), {"-threads", "1"});
  ASSERT_TRUE(RunJpxDecode({"--8bit", dir.Join("deep.j2k"), dir.Join("out")}).ExitedWith(0));
  const Pnm shallow = ReadPnm(dir.Join("out"));
  ASSERT_EQ(shallow.samples.size(), deep.samples.size());
  int far = 0;
  for (size_t i = 0; i < deep.samples.size(); ++i) {
    far += std::abs(shallow.samples[i] - std::min((deep.samples[i] + 8) >> 4, 255)) > 0;
  }
  EXPECT_EQ(far, 0);
}

TEST(JpxDecodeTool, FourColoursKeepTheValuesOfTheCodestream) {
  TempDir dir;
  // Constant C, M, Y and K planes, and a gradient in each; opj_compress
  // takes four channels of a PAM only under the RGB_ALPHA label.
  std::string pam = "P7\nWIDTH 40\nHEIGHT 30\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  const int constants[4] = {200, 50, 0, 30};
  std::string gradient = pam;
  for (int i = 0; i < 40 * 30 * 4; ++i) {
    pam.push_back(char(constants[i % 4]));
    gradient.push_back(char((i / 4 + 60 * (i % 4)) % 256));
  }
  IhdrFields ihdr;
  ihdr.width = 40;
  ihdr.height = 30;
  ihdr.components = 4;
  IccProfileFields cmyk;
  cmyk.device_class = "prtr";
  cmyk.colour_space = "CMYK";
  cmyk.pcs = "Lab ";
  for (const std::string& source : {pam, gradient}) {
    WriteFileBytes(dir.Join("cmyk.pam"), source);
    const std::string codestream = CompressTo(dir, dir.Join("cmyk.pam"), "cmyk.j2k", {"-n", "3"});
    const std::string expected = source.substr(source.find("ENDHDR\n") + 7);
    struct Case {
      const char* name;
      std::string colour_box;
    };
    const Case cases[] = {
        {"enumerated CMYK", ColrEnumeratedBox(12)},
        {"CMYK of an ICC profile", ColrProfileBox(3, IccProfile(cmyk))},
    };
    for (const Case& test : cases) {
      SCOPED_TRACE(test.name);
      WriteFileBytes(dir.Join("cmyk.jp2"), Jp2File(IhdrBox(ihdr) + test.colour_box, codestream));
      const ProcessResult run = RunJpxDecode({dir.Join("cmyk.jp2"), dir.Join("out.pam")});
      ASSERT_TRUE(run.ExitedWith(0)) << run.err;
      const std::string out = ReadFileBytes(dir.Join("out.pam"));
      EXPECT_NE(out.find("TUPLTYPE CMYK\n"), std::string::npos);
      EXPECT_EQ(out.substr(out.find("ENDHDR\n") + 7), expected);
    }
  }
}

// The packet lengths that the PLT segments among `segments` give.
std::vector<uint32_t> PltLengths(const std::vector<J2kSegment>& segments) {
  std::vector<uint32_t> lengths;
  for (const J2kSegment& segment : segments) {
    if (segment.code != kMarkerPLT) continue;
    const std::vector<uint32_t> more = J2kPltLengths(segment.body);
    lengths.insert(lengths.end(), more.begin(), more.end());
  }
  return lengths;
}

// The packet lengths that the PLT segments of the first tile-part give.
std::vector<uint32_t> FirstTilePartPacketLengths(const std::string& codestream) {
  return PltLengths(SplitJ2kHeaders(codestream).segments);
}

// The stream with a run of `count` 0xFF bytes from the start of packet
// `packet` of its first tile-part, whose packets have the `lengths`.
std::string MarkerRunAtPacket(const std::string& codestream, const std::vector<uint32_t>& lengths,
                              int packet, size_t count) {
  size_t at = SplitJ2kHeaders(codestream).data_offset;
  for (int n = 0; n < packet; ++n) at += lengths.at(size_t(n));
  std::string changed = codestream;
  changed.replace(at, count, std::string(count, '\xFF'));
  return changed;
}

// Every tile-part of `codestream` with only its first `kept` packets (their
// lengths read from its PLT segments, which go), its length made to match,
// and the end marker after them unless `with_end` is false: what an
// encoder writes that stops short of the layers it declares.
std::string KeepFirstPackets(const std::string& codestream, int kept, bool with_end = true) {
  const std::vector<J2kTilePartPlace> places = WalkJ2kTileParts(codestream);
  std::string out = codestream.substr(0, places.front().offset);
  for (const J2kTilePartPlace& place : places) {
    const J2kHeaders header = SplitJ2kTilePartHeader(codestream, place);
    const std::vector<uint32_t> lengths = PltLengths(header.segments);
    std::string tile_part;
    for (const J2kSegment& segment : header.segments) {
      if (segment.code != kMarkerPLT) tile_part += J2kSegmentBytes(segment);
    }
    EXPECT_GE(lengths.size(), size_t(kept)) << "a tile-part without enough PLT lengths";
    uint32_t body = 0;
    for (int n = 0; n < kept && size_t(n) < lengths.size(); ++n) body += lengths[size_t(n)];
    tile_part += codestream.substr(header.data_offset, body);
    tile_part = ChangeJ2kField(tile_part, 6, uint32_t(tile_part.size()), 4);
    out += tile_part;
  }
  return with_end ? out + "\xFF\xD9" : out;
}

// `codestream` with the TNsot of every SOT set to `parts`.
std::string AnnounceTileParts(std::string codestream, uint8_t parts) {
  for (const J2kTilePartPlace& place : WalkJ2kTileParts(codestream)) {
    codestream = ChangeJ2kField(codestream, place.offset + 11, parts, 1);
  }
  return codestream;
}

// `codestream` up to its last tile-part, which goes, and its end marker.
std::string DropLastTilePart(const std::string& codestream) {
  return codestream.substr(0, WalkJ2kTileParts(codestream).back().offset) + "\xFF\xD9";
}

// `codestream` with a TLM segment that gives every tile-part's length.
std::string WithTlm(const std::string& codestream) {
  return InsertBeforeFirstSot(codestream, J2kTlmSegment(WalkJ2kTileParts(codestream)));
}

// Counts what a decode delivers.
class CountingSink : public JpxRowSink {
 public:
  bool Begin(uint32_t width, uint32_t, int channels, int) override {
    row_bytes = uint64_t(width) * uint64_t(channels);
    return true;
  }
  bool TakeRows(const void*, int count) override {
    bytes += row_bytes * uint64_t(count);
    return true;
  }
  uint64_t row_bytes = 0, bytes = 0;
};

TEST(JpxDecodeTool, ADecodeStopsAtTheFirstTileWithoutData) {
  TempDir dir;
  const std::string one_tile = CompressTo(dir, WriteGrayPgm(dir), "tile.j2k", {"-t", "200,150"});
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t most_bytes;  // what the present tile holds
  };
  const Case cases[] = {
      {"13,000 tiles down", DeclareJ2kSize(one_tile, 200, 150 * 13000), 200 * 150},
      // The first row of tiles is never whole.
      {"200 tiles across, 267 down", DeclareJ2kSize(one_tile, 40000, 40000), 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    JpxModule module;
    JpxDecoder* decoder = module.CreateDecoder(reinterpret_cast<const uint8_t*>(test.bytes.data()),
                                               uint32_t(test.bytes.size()));
    ASSERT_NE(decoder, nullptr);
    CountingSink sink;
    EXPECT_EQ(module.DecodeRows(decoder, false, false, sink), 0);
    module.DestroyDecoder(decoder);
    EXPECT_LE(sink.bytes, test.most_bytes);
  }
}

TEST(JpxDecodeTool, AnEndingSignalLeavesNoTemporaryFile) {
  TempDir dir;
  // Large enough to be still decoding when the signal comes: it is sent as
  // soon as the temporary output appears.
  const int size = 2048;
  std::string pgm = "P5\n" + std::to_string(size) + " " + std::to_string(size) + "\n255\n";
  for (int i = 0; i < size * size; ++i) pgm.push_back(char((i * 7 + i / size * 3) % 251));
  WriteFileBytes(dir.Join("big.pgm"), pgm);
  CompressTo(dir, dir.Join("big.pgm"), "big.j2k", {});
  const std::string script =
      "\"$0\" \"$1\" \"$2/out.pgm\" & pid=$!\n"
      "while kill -0 $pid 2>/dev/null && [ -z \"$(ls -A \"$2\")\" ]; do sleep 0.01; done\n"
      "kill -$3 $pid\n"
      "wait $pid\n"
      "echo $?\n";
  const struct {
    const char* name;
    int number;
  } signals[] = {{"TERM", 15}, {"HUP", 1}};
  for (const auto& signal : signals) {
    SCOPED_TRACE(signal.name);
    const std::string folder = dir.Join(std::string("run-") + signal.name);
    std::filesystem::create_directory(folder);
    const ProcessResult run = RunProgram("/bin/sh", {"-c", script, BuiltProgram("jpx-decode"),
                                                     dir.Join("big.j2k"), folder, signal.name});
    ASSERT_TRUE(run.ExitedWith(0)) << run.err;
    EXPECT_EQ(run.out, std::to_string(128 + signal.number) + "\n") << "not ended by the signal";
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a file was left";
  }
}

// Decodes `bytes` into an empty folder: the tool must fail with `message`
// and leave the folder empty.
ProcessResult ExpectRefusedWithoutOutput(const TempDir& dir, const std::string& bytes,
                                         const std::string& message) {
  const std::string folder = dir.Join("run");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  WriteFileBytes(dir.Join("bad.j2k"), bytes);
  const ProcessResult run = RunJpxDecode({dir.Join("bad.j2k"), folder + "/out.pgm"});
  EXPECT_TRUE(run.ExitedWith(1));
  EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "an output file was left";
  return run;
}

TEST(JpxDecodeTool, AFileThatDoesNotDecodeWholeLeavesNoOutput) {
  TempDir dir;
  const std::string grey12 = WriteGrey12Pgm(dir, 128);
  const std::string whole = CompressTo(dir, grey12, "deep.j2k", {"-t", "128,32"});
  const std::string layered = CompressTo(dir, grey12, "layered.j2k", {"-n", "6", "-r", "20,10,1"});
  std::string bad_sop = CompressTo(dir, WriteGrayPgm(dir), "sop.j2k", {"-SOP"});
  const size_t sop = bad_sop.find("\xFF\x91\x00\x04\x00\x01");
  ASSERT_NE(sop, std::string::npos);
  bad_sop[sop + 5] = 7;
  IhdrFields taller;
  taller.height = 2098808;
  taller.components = 1;
  const std::string one_tile = CompressTo(dir, WriteGrayPgm(dir), "tile.j2k", {"-t", "200,150"});
  const std::string addressed =
      CompressTo(dir, WriteGrayPgm(dir), "plt.j2k",
                 {"-PLT", "-p", "RPCL", "-n", "3", "-r", "8,2", "-c", "[32,32]"});
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // part of what the decoder says
  };
  const Case cases[] = {
      {"cut in half", whole.substr(0, whole.size() / 2), "truncated"},
      {"one tile in layers, cut in half", layered.substr(0, layered.size() / 2), "truncated"},
      {"an SOP out of sequence", bad_sop, "Out-of-sequence SOP marker"},
      {"a JP2 header taller than its code-stream",
       Jp2File(IhdrBox(taller) + ColrEnumeratedBox(17), bad_sop), "disagree"},
      {"13,000 tiles down, only the first present", DeclareJ2kSize(one_tile, 200, 150 * 13000),
       "truncated"},
      {"40000 x 40000 in tiles, only the first present", DeclareJ2kSize(one_tile, 40000, 40000),
       "truncated"},
      {"a marker-like run where a precinct's packets start",
       MarkerRunAtPacket(addressed, FirstTilePartPacketLengths(addressed), 5, 5),
       "Unrecognized/unimplemented marker code, 0xffff"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const ProcessResult run = ExpectRefusedWithoutOutput(dir, test.bytes, test.message);
    // A fault repeated in many tiles is told once.
    EXPECT_EQ(run.err.find(test.message), run.err.rfind(test.message)) << run.err;
  }
}

TEST(JpxDecodeTool, WholeTilePartsWithFewerPacketsThanLayersDecode) {
  TempDir dir;
  // Four resolutions in three layers, in layer order: the four packets of
  // a layer come before those of the next.
  const std::vector<std::string> layers = {"-n", "4", "-r", "40,20,10", "-PLT"};
  const std::string one_tile = CompressTo(dir, WriteGrayPgm(dir), "one.j2k", layers);
  std::vector<std::string> tiled_options = layers;
  tiled_options.insert(tiled_options.end(), {"-t", "100,75"});
  const std::string tiled = CompressTo(dir, WriteGrayPgm(dir), "tiled.j2k", tiled_options);
  const std::string per_layer = CompressTo(dir, WriteGrayPgm(dir), "per-layer.j2k",
                                           {"-n", "4", "-r", "40,20,10", "-TP", "L"});
  const std::string two_layers = KeepFirstPackets(one_tile, 8);
  const size_t sot = WalkJ2kTileParts(two_layers).front().offset;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"the last layer absent", two_layers},
      {"the last two layers absent", KeepFirstPackets(one_tile, 4)},
      {"the tile-part running to the end marker", ChangeJ2kField(two_layers, sot + 6, 0, 4)},
      {"four tiles, each without its last layer", KeepFirstPackets(tiled, 8)},
      {"four tiles indexed by TLM, each without its last layer",
       WithTlm(KeepFirstPackets(tiled, 8))},
      {"a tile-part per layer, the last absent and two announced",
       AnnounceTileParts(DropLastTilePart(per_layer), 2)},
      {"a tile-part per layer, the last absent and none announced",
       AnnounceTileParts(DropLastTilePart(per_layer), 0)},
      {"a tile-part per layer indexed by TLM, the last absent and two announced",
       WithTlm(AnnounceTileParts(DropLastTilePart(per_layer), 2))},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    WriteFileBytes(dir.Join("fewer.j2k"), test.bytes);
    const ProcessResult run = RunJpxDecode({dir.Join("fewer.j2k"), dir.Join("ours.pgm")});
    ASSERT_TRUE(run.ExitedWith(0)) << run.err;
    // Told once, however many tiles are short of layers.
    const size_t told = run.err.find("fewer packets than its layers");
    EXPECT_NE(told, std::string::npos) << run.err;
    EXPECT_EQ(told, run.err.rfind("fewer packets than its layers")) << run.err;
    const Pnm reference = ReferencePnm(dir, dir.Join("fewer.j2k"), {"-threads", "1"});
    EXPECT_GE(Psnr(ReadPnm(dir.Join("ours.pgm")), reference), 40);
  }
}

TEST(JpxDecodeTool, PackedHeadersOfFewerLayersDecode) {
  TempDir dir;
  // Three resolutions in three layers; the last layer's three packets go.
  const std::string source = CompressTo(dir, WriteGrayPgm(dir), "source.j2k",
                                        {"-n", "3", "-r", "40,20,10", "-SOP", "-EPH", "-PLT"});
  const std::string two_layers = KeepFirstPackets(source, 6);
  // The independent tool does not read these packed headers short of
  // their layers: its decode of the first two layers of the source is the
  // reference.
  const Pnm reference = ReferencePnm(dir, dir.Join("source.j2k"), {"-threads", "1", "-l", "2"});
  for (Packed where : {Packed::ppm, Packed::ppt}) {
    SCOPED_TRACE(where == Packed::ppm ? "PPM" : "PPT");
    WriteFileBytes(dir.Join("packed.j2k"), MovePacketHeaders(two_layers, where, false));
    EXPECT_GE(Psnr(DecodeWithTool(dir, "packed.j2k"), reference), 40);
  }
}

TEST(JpxDecodeTool, CutOrDamagedTilePartsAreNotTakenForFewerLayers) {
  TempDir dir;
  const std::string one_tile =
      CompressTo(dir, WriteGrayPgm(dir), "one.j2k", {"-n", "4", "-r", "40,20,10", "-PLT"});
  const std::string per_layer = CompressTo(dir, WriteGrayPgm(dir), "per-layer.j2k",
                                           {"-n", "4", "-r", "40,20,10", "-TP", "L"});
  const std::string per_resolution = CompressTo(dir, WriteGrayPgm(dir), "per-resolution.j2k",
                                                {"-n", "4", "-r", "40,20,10", "-TP", "R"});
  const std::string tiled = CompressTo(dir, WriteGrayPgm(dir), "tiled.j2k",
                                       {"-n", "4", "-r", "40,20,10", "-PLT", "-t", "100,75"});
  const std::string tiles_of_two_layers = KeepFirstPackets(tiled, 8);
  const std::string two_layers = KeepFirstPackets(one_tile, 8);
  const std::string whole = KeepFirstPackets(one_tile, 12);
  const size_t body_end = two_layers.size() - 2;
  const size_t sot = WalkJ2kTileParts(two_layers).front().offset;
  const std::vector<uint32_t> lengths = FirstTilePartPacketLengths(one_tile);
  // Cut inside the SOT segment of the last of three tile-parts, whose
  // count none of them announces.
  const std::string unannounced = AnnounceTileParts(per_layer, 0);
  const size_t last_sot = WalkJ2kTileParts(unannounced).back().offset;
  const uint8_t parts = uint8_t(WalkJ2kTileParts(per_resolution).size());
  ASSERT_GT(parts, 2);
  const auto beyond = [](int announced) {
    return "lies beyond the " + std::to_string(announced) + " tile-parts";
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // part of what the decoder says
  };
  const Case cases[] = {
      {"cut inside the tile-part", two_layers.substr(0, body_end - 10), "truncated"},
      {"cut inside the tile-part, the end marker after",
       two_layers.substr(0, body_end - 10) + "\xFF\xD9", "truncated"},
      {"four tiles, each without its last layer, the last cut inside its tile-part",
       tiles_of_two_layers.substr(0, tiles_of_two_layers.size() - 12), "truncated"},
      {"without its end marker", KeepFirstPackets(one_tile, 8, false), "truncated"},
      {"the tile-part running to the end, without its end marker",
       ChangeJ2kField(two_layers, sot + 6, 0, 4).substr(0, body_end), "truncated"},
      {"a tile-part per layer, the last of three announced missing", DropLastTilePart(per_layer),
       "truncated"},
      {"a tile-part per layer indexed by TLM, the last of three announced missing",
       WithTlm(DropLastTilePart(per_layer)), "truncated"},
      {"a tile-part per layer, none announced, cut after the last one's SOT marker",
       unannounced.substr(0, last_sot + 2), "truncated"},
      {"a tile-part per layer, none announced, cut a byte short of the last one's SOT segment",
       unannounced.substr(0, last_sot + 11), "truncated"},
      {"a marker-like run where a packet starts, the last layer absent",
       MarkerRunAtPacket(two_layers, lengths, 5, 27), "0xffff stands where a packet"},
      {"a marker-like run where a packet starts", MarkerRunAtPacket(whole, lengths, 5, 27),
       "0xffff stands where a packet"},
      // The last tile-part numbered as part N of N.
      {"tile-parts per resolution, one fewer announced",
       AnnounceTileParts(per_resolution, parts - 1), beyond(parts - 1)},
      {"tile-parts per resolution, half announced", AnnounceTileParts(per_resolution, parts / 2),
       beyond(parts / 2)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const ProcessResult run = ExpectRefusedWithoutOutput(dir, test.bytes, test.message);
    EXPECT_EQ(run.err.find("fewer packets than its layers"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace kqtest
