// jpx-decode as a user runs it: deep images come out as 16-bit PNM equal to
// (or close to) what opj_decompress writes, four components as PAM, and a
// file that does not decode whole gives a non-zero exit, the decoder's
// message and no output file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/render/jpx_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/jp2_box_builder.h"
#include "tests/support/process_runner.h"

namespace kqtest {
namespace {

// Peak signal to noise ratio of `ours` against `reference`; both must have
// the same shape and scale.
double Psnr(const Pnm& ours, const Pnm& reference) {
  EXPECT_EQ(ours.width, reference.width);
  EXPECT_EQ(ours.height, reference.height);
  EXPECT_EQ(ours.depth, reference.depth);
  EXPECT_EQ(ours.maxval, reference.maxval);
  if (ours.samples.size() != reference.samples.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < ours.samples.size(); ++i) {
    const double d = ours.samples[i] - reference.samples[i];
    sum += d * d;
  }
  if (sum == 0) return INFINITY;
  return 10 * std::log10(double(ours.maxval) * ours.maxval * double(ours.samples.size()) / sum);
}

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
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string folder = dir.Join("run");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    WriteFileBytes(dir.Join("bad.j2k"), test.bytes);
    const ProcessResult run = RunJpxDecode({dir.Join("bad.j2k"), folder + "/out.pgm"});
    EXPECT_TRUE(run.ExitedWith(1));
    EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "an output file was left";
  }
}

}  // namespace
}  // namespace kqtest
