/*
 * Helpers shared by the JP2 tests: they turn a decoder error into text, build or save ICC profiles
 * as byte strings, find tags in them, and open a file up to its header. Profiles travel as plain
 * bytes, so a test can wrap them in a colour box, damage them or hand them to Little CMS.
 */
#include "tests/jpeg2000/jp2/jp2_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "jpeg2000/codestream/messages.h"
#include "platform/core/byte_order.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace kqtest {

std::optional<std::string> Jp2ErrorOf(const std::function<void()>& action) {
  // The capture must exist before the action runs, or the message would be lost by the time the
  // int is caught.
  MessageCapture capture;
  try {
    action();
  } catch (int thrown) {
    EXPECT_EQ(thrown, 1);
    const std::string& text = capture.errors.text;
    const size_t lead_in = std::strlen(kJp2ErrorLeadIn);
    // The common lead-in is dropped so that tests compare the message's own words; text without it
    // comes back whole.
    if (text.compare(0, lead_in, kJp2ErrorLeadIn) == 0) return text.substr(lead_in);
    return text;
  }
  return std::nullopt;
}

// Takes over the handle and closes it, so the caller must not use it again. The version is set
// before saving because it decides the form in which curves are written.
std::string SavedProfile(cmsHPROFILE profile, double version) {
  cmsSetProfileVersion(profile, version);
  cmsUInt32Number size = 0;
  // With no buffer the call just reports the size needed; the second call fills the bytes.
  EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &size));
  std::string bytes(size, '\0');
  EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &size));
  cmsCloseProfile(profile);
  return bytes;
}

IccProfileFields SrgbMatrixProfileFields(const std::string& device_class) {
  IccProfileFields fields;
  fields.device_class = device_class;
  // The gamma is in 256ths: 0x0233 = 563, and 563 / 256 is about 2.2.
  const std::string gamma = IccGamma(0x0233);
  fields.tags = {{"rTRC", gamma},
                 {"gTRC", gamma},
                 {"bTRC", gamma},
                 {"rXYZ", IccXyz(0x6FA2, 0x38F5, 0x0390)},
                 {"gXYZ", IccXyz(0x6299, 0xB785, 0x18DA)},
                 {"bXYZ", IccXyz(0x2492, 0x0F84, 0xB6CF)}};
  return fields;
}

size_t IccTagEntry(const std::string& profile, const char* signature) {
  constexpr size_t kTagTable = 128, kEntryBytes = 12;
  if (profile.size() < kTagTable + 4) return 0;
  const uint32_t count = LoadBigEndian32(ByteAt(profile, kTagTable));
  // The count comes from the profile and may be too large, so the loop also stops at the last
  // entry that fits. Entries start at 132, which puts the third at 156.
  for (size_t t = 0, entry = kTagTable + 4; t < count && entry + kEntryBytes <= profile.size();
       ++t, entry += kEntryBytes) {
    if (profile.compare(entry, 4, signature) == 0) return entry;
  }
  return 0;
}

bool Jp2Reader::OpenAndReadHeader() {
  // The header is read only if the open succeeds, from a locator at file offset 0; an int thrown
  // by either call reaches the test.
  return source.open(&family, jp2_locator(0, -1, 0)) && source.read_header();
}

}  // namespace kqtest
