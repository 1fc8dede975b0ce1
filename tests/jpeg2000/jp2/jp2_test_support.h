// Helpers of the JP2 tests: errors of the JP2 lead-in, and a JP2 source
// over bytes with the sources it reads through.
#pragma once

#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "jpeg2000/jp2/jp2_family_src.h"
#include "jpeg2000/jp2/jp2_source.h"
#include "tests/support/j2k_memory_source.h"
#include "tests/support/jp2_box_builder.h"

namespace kqtest {

// Runs `action`: the text of the JP2 error it ends in, after the lead-in
// (the whole text for an error of another lead-in), or nothing when it
// returns.
std::optional<std::string> Jp2ErrorOf(const std::function<void()>& action);

// The bytes of a Little CMS profile saved at `version`; the profile is
// closed.
std::string SavedProfile(cmsHPROFILE profile, double version);

// The fields of a matrix profile of the sRGB colorants (adapted to D50) with
// a gamma of 2.2 on each channel, of device class `device_class`.
IccProfileFields SrgbMatrixProfileFields(const std::string& device_class);

// The byte at `at` of `bytes`, for the big-endian loads.
inline const uint8_t* ByteAt(const std::string& bytes, size_t at) {
  return reinterpret_cast<const uint8_t*>(bytes.data()) + at;
}

// The offset of the tag table entry of `signature` (four characters) in
// `profile`, 0 when the table has none.
size_t IccTagEntry(const std::string& profile, const char* signature);

// The two kinds of memory source every box case runs on.
constexpr bool kSourceKinds[] = {true, false};
inline const char* SourceKindName(bool seekable) { return seekable ? "seekable" : "sequential"; }

// A memory source whose bytes beyond `visible` have not arrived yet.
class ArrivingSource : public j2k_compressed_source {
 public:
  ArrivingSource(const std::string& bytes, bool seekable, size_t visible)
      : memory_(bytes, seekable), visible_(visible) {}
  void Reveal() { visible_ = SIZE_MAX; }

  int query_capabilities() override { return memory_.query_capabilities(); }
  int read(uint8_t* buffer, int count) override {
    ++reads;
    const size_t arrived = visible_ > position_ ? visible_ - position_ : 0;
    const int delivered = memory_.read(buffer, int(std::min<size_t>(size_t(count), arrived)));
    position_ += size_t(delivered);
    return delivered;
  }
  bool seek(int offset) override {
    if (!memory_.seek(offset)) return false;
    position_ = size_t(offset);
    return true;
  }
  int tell() override { return memory_.tell(); }

  int reads = 0;  // calls of `read`

 private:
  j2k_memory_source memory_;
  size_t visible_;
  size_t position_ = 0;
};

// A JP2 source over bytes, opened at the start of the file.
class Jp2Reader {
 public:
  Jp2Reader(std::string bytes, bool seekable) : memory(std::move(bytes), seekable) {
    family.open(&memory);
  }
  // jp2_source::open, then read_header.
  bool OpenAndReadHeader();

  j2k_memory_source memory;
  jp2_family_src family;
  jp2_source source;
};

}  // namespace kqtest
