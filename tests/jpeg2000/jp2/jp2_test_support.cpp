#include "tests/jpeg2000/jp2/jp2_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "jpeg2000/codestream/messages.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace kqtest {

std::optional<std::string> Jp2ErrorOf(const std::function<void()>& action) {
  MessageCapture capture;
  try {
    action();
  } catch (int thrown) {
    EXPECT_EQ(thrown, 1);
    const std::string& text = capture.errors.text;
    const size_t lead_in = std::strlen(kJp2ErrorLeadIn);
    if (text.compare(0, lead_in, kJp2ErrorLeadIn) == 0) return text.substr(lead_in);
    return text;
  }
  return std::nullopt;
}

bool Jp2Reader::OpenAndReadHeader() {
  return source.open(&family, jp2_locator(0, -1, 0)) && source.read_header();
}

}  // namespace kqtest
