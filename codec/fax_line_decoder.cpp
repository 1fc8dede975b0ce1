#include "codec/fax_line_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codec/fax_bit_reader.h"
#include "codec/fax_lines.h"
#include "codec/fax_run_codes.h"

namespace {

enum class RunResult { kFound, kUnknownCode, kCut };

// Reads one run: make-up codes up to and including a terminating code. The
// sum stops growing once it passes the width, so that a flood of make-up
// codes cannot overflow it. An unknown code takes as many bits as the
// longest code of its colour, as a bit-by-bit search of the code lists
// would; a code that the end of the data cuts takes the rest.
[[gnu::always_inline]] inline RunResult ReadRun(FaxBitReader& bits, bool white, int32_t width,
                                                int32_t* run) {
  const FaxRunLookup& lookup = white ? kFaxWhiteRunLookup : kFaxBlackRunLookup;
  const uint64_t longest = uint64_t(white ? kFaxWhiteLongestCode : kFaxBlackLongestCode);
  int64_t total = 0;
  for (;;) {
    const FaxRunCode code = lookup[bits.Peek(kFaxMaxCodeBits)];
    const uint64_t needed = code.length ? code.length : longest;
    if (needed > bits.Remaining()) {
      bits.SkipToEnd();
      return RunResult::kCut;
    }
    bits.Skip(needed);
    if (code.length == 0) return RunResult::kUnknownCode;
    total = std::min<int64_t>(total + code.run, int64_t{width} + 1);
    if (code.run < 64) {
      *run = int32_t(total);
      return RunResult::kFound;
    }
  }
}

int32_t ClampPosition(int64_t position, int32_t width) {
  return int32_t(std::clamp<int64_t>(position, 0, width));
}

enum class Mode { kVertical, kHorizontal, kPass, kExtension, kEndOfLine };

struct ModeCode {
  Mode mode = Mode::kEndOfLine;
  int length = 0;  // bits that identify the mode
  int delta = 0;   // vertical modes: a1 − b1
};

// The mode whose code starts the seven bits `next`.
constexpr ModeCode ModeCodeOf(uint32_t next) {
  if (next & 0x40) return {Mode::kVertical, 1, 0};                     // 1
  if (next & 0x20) return {Mode::kVertical, 3, next & 0x10 ? 1 : -1};  // 011, 010
  if (next & 0x10) return {Mode::kHorizontal, 3};                      // 001
  if (next & 0x08) return {Mode::kPass, 4};                            // 0001
  if (next & 0x04) return {Mode::kVertical, 6, next & 0x02 ? 2 : -2};  // 000011, 000010
  if (next & 0x02) return {Mode::kVertical, 7, next & 0x01 ? 3 : -3};  // 0000011, 0000010
  if (next & 0x01) return {Mode::kExtension, 7};                       // 0000001 + 3 bits
  return {Mode::kEndOfLine, 7};                                        // 0000000
}

constexpr int kModeCodeBits = 7;

// The mode of each seven bits, looked up rather than tested bit by bit.
constexpr std::array<ModeCode, 1 << kModeCodeBits> MakeModeCodes() {
  std::array<ModeCode, 1 << kModeCodeBits> codes{};
  for (uint32_t next = 0; next < codes.size(); next++) codes[next] = ModeCodeOf(next);
  return codes;
}

constexpr std::array<ModeCode, 1 << kModeCodeBits> kModeCodes = MakeModeCodes();

constexpr int kExtensionCodeBits = 10;
constexpr int kEndOfLineBits = 12;
constexpr uint64_t kEndOfLineZeros = 11;

// One two-dimensional row, as FaxDecode2DLine. Inlined, so that the
// caller's locals stay in registers through the row's stores.
[[gnu::always_inline]] inline bool Decode2DRow(FaxBitReader& bits, FaxRunRecorder& row,
                                               FaxChangeCursor& reference, int32_t width) {
  int32_t a0 = -1;
  bool white = true;
  for (;;) {
    if (bits.AtEnd()) return false;
    const ModeCode code = kModeCodes[bits.Peek(kModeCodeBits)];
    if (uint64_t(code.length) > bits.Remaining()) {
      bits.SkipToEnd();
      return false;
    }
    int32_t b1 = 0;
    int32_t b2 = 0;
    if (code.mode == Mode::kVertical || code.mode == Mode::kPass) {
      reference.FindB1B2(a0, white, &b1, &b2);
    }
    switch (code.mode) {
      case Mode::kVertical: {
        bits.Skip(uint64_t(code.length));
        const int32_t a1 = ClampPosition(int64_t{b1} + code.delta, width);
        if (!white) row.Fill(a0, a1);
        if (a1 >= width) return true;
        a0 = a1;
        white = !white;
        break;
      }
      case Mode::kHorizontal: {
        bits.Skip(uint64_t(code.length));
        // An unknown code counts as a run of −1.
        int32_t runs[2] = {-1, -1};
        for (int i = 0; i < 2; i++) {
          const bool run_white = i == 0 ? white : !white;
          if (ReadRun(bits, run_white, width, &runs[i]) == RunResult::kCut) return false;
        }
        const int32_t start = std::max(a0, 0);
        const int32_t a1 = ClampPosition(int64_t{start} + runs[0], width);
        const int32_t a2 = ClampPosition(int64_t{a1} + runs[1], width);
        row.Fill(white ? a1 : start, white ? a2 : a1);
        if (a2 >= width) return true;
        a0 = a2;
        break;
      }
      case Mode::kPass:
        bits.Skip(uint64_t(code.length));
        if (!white) row.Fill(a0, b2);
        if (b2 >= width) return true;
        a0 = b2;
        break;
      case Mode::kExtension:
        bits.Skip(kExtensionCodeBits);
        break;
      case Mode::kEndOfLine:
        bits.Skip(kEndOfLineBits);
        return true;
    }
  }
}

}  // namespace

bool FaxDecode1DLine(FaxBitReader& bits, FaxRunRecorder& row, int32_t width) {
  int32_t a0 = 0;
  bool white = true;
  for (;;) {
    if (bits.AtEnd()) return false;
    int32_t run = 0;
    switch (ReadRun(bits, white, width, &run)) {
      case RunResult::kCut:
        return false;
      case RunResult::kUnknownCode:
        return bits.SkipPastNextOne();
      case RunResult::kFound:
        break;
    }
    const int32_t a1 = ClampPosition(int64_t{a0} + run, width);
    if (!white) row.Fill(a0, a1);
    if (a1 >= width) return true;
    a0 = a1;
    white = !white;
  }
}

bool FaxDecode2DLine(FaxBitReader& reader, FaxRunRecorder& recorder, const FaxChangeList& reference,
                     int32_t width) {
  // Locals, which the row's stores cannot touch.
  FaxBitReader bits = reader;
  FaxRunRecorder row = recorder;
  FaxChangeCursor changes(reference);
  const bool completed = Decode2DRow(bits, row, changes, width);
  reader = bits;
  recorder = row;
  return completed;
}

void FaxSkipEol(FaxBitReader& bits) {
  // Only a run of 11 zeros or more can start an end-of-line code, so the
  // search may stop there unless the run goes on.
  const uint64_t start = bits.position();
  uint64_t one = bits.NextOne(start + kEndOfLineZeros);
  if (one < start + kEndOfLineZeros) return;
  one = bits.NextOne(bits.bit_length());
  if (one >= bits.bit_length()) {
    bits.SkipToEnd();
    return;
  }
  bits.Skip(one + 1 - start);
}

bool FaxDecodeG4Image(const uint8_t* src, uint32_t size, uint64_t* bit_position, uint8_t* output,
                      int32_t width, int32_t height, int32_t pitch) {
  const int64_t row_bytes = (int64_t{width} + 7) / 8;
  if (pitch == 0) pitch = int32_t(row_bytes);
  if (width < 1 || height < 1 || pitch < row_bytes) return true;
  FaxBitReader bits(src, size, *bit_position);
  FaxChangeList reference;  // the first row's is all white
  FaxChangeList changes;    // those of the row being decoded
  bool listed = reference.SetWhite(width) && changes.SetWhite(width);
  for (int32_t row = 0; row < height && listed; row++) {
    uint8_t* line = output + int64_t{row} * pitch;
    std::memset(line, 0xFF, size_t(pitch));
    FaxRunRecorder recorder(line, width, changes);
    FaxDecode2DLine(bits, recorder, reference, width);
    listed = recorder.Finish() || changes.Take(line, width);
    changes.Swap(reference);
  }
  *bit_position = bits.position();
  return listed;
}
