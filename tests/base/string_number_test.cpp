/*
 * Tests the text ByteString::FromFloat gives for a float, first on chosen values and then on
 * 100000 random ones. Below 2^31 in magnitude the text is a short decimal checked for form and
 * accuracy; from there on it must be the exact integer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <regex>
#include <string>

#include "base/byte_string.h"

namespace {

std::string FloatText(float value) {
  const ByteString text = ByteString::FromFloat(value);
  return std::string(text.GetCStr(), text.GetLength());
}

TEST(StringNumber, FromFloatExamples) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {0.5f, "0.5"},
      {1.0f, "1"},
      {3.14159f, "3.14159"},
      {123456.7f, "123457"},
      {0.0000001f, "0"},
      {-0.25f, "-0.25"},
      {100000.4f, "100000"},
      {0.0000004f, "0"},
      {-0.0000004f, "0"},
      {0.000001f, "0.000001"},
      {-12.5f, "-12.5"},
      {99999.96f, "100000"},
      {2147483520.0f, "2147483520"},  // the largest float below 2^31
      {2147483648.0f, "2147483648"},
      {-2147483648.0f, "-2147483648"},
      {1e20f, "100000002004087734272"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440"},
      {std::numeric_limits<float>::quiet_NaN(), "0"},
      {std::numeric_limits<float>::infinity(), "0"},
      {-std::numeric_limits<float>::infinity(), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatText(c.value), c.text) << "value " << c.value;
}

TEST(StringNumber, FromFloatOverManyValues) {
  // Allows at most six decimals and no trailing zero or bare point. It would accept "-0", which is
  // why that is ruled out separately.
  const std::regex small_form("-?(0|[1-9][0-9]*)(\\.[0-9]{0,5}[1-9])?");
  std::mt19937 random(20240611);
  // Drawing the exponent evenly gives tiny and huge values equal weight.
  std::uniform_real_distribution<double> exponent(-8.0, 12.0);
  for (int i = 0; i < 100000; ++i) {
    float value = static_cast<float>(std::pow(10.0, exponent(random)));
    if (random() & 1) value = -value;
    const std::string text = FloatText(value);
    SCOPED_TRACE(std::to_string(value) + " gave " + text);
    if (std::fabs(value) < 2147483648.0f) {
      ASSERT_TRUE(std::regex_match(text, small_form));
      ASSERT_NE(text, "-0");
      const double error = std::fabs(std::strtod(text.c_str(), nullptr) - value);
      // The relative bound applies above 0.1. Below that the fixed 6e-7 takes over, slightly more
      // than half a unit in the sixth decimal.
      ASSERT_LE(error, std::max(6e-6 * std::fabs(value), 6e-7));
    } else {
      char expected[64];
      // Floats this large are whole numbers, so no digits are lost.
      std::snprintf(expected, sizeof(expected), "%.0f", static_cast<double>(value));
      ASSERT_EQ(text, expected);
    }
  }
}

}  // namespace
