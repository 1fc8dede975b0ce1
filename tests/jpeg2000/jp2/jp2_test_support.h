// Helpers of the JP2 tests: errors of the JP2 lead-in, and a JP2 source
// over bytes with the sources it reads through.
#pragma once

#include <lcms2.h>

#include <functional>
#include <optional>
#include <string>

#include "jpeg2000/jp2/jp2_family_src.h"
#include "jpeg2000/jp2/jp2_source.h"
#include "tests/support/j2k_memory_source.h"

namespace kqtest {

// Runs `action`: the text of the JP2 error it ends in, after the lead-in
// (the whole text for an error of another lead-in), or nothing when it
// returns.
std::optional<std::string> Jp2ErrorOf(const std::function<void()>& action);

// The bytes of a Little CMS profile saved at `version`; the profile is
// closed.
std::string SavedProfile(cmsHPROFILE profile, double version);

// The two kinds of memory source every box case runs on.
constexpr bool kSourceKinds[] = {true, false};
inline const char* SourceKindName(bool seekable) { return seekable ? "seekable" : "sequential"; }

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
