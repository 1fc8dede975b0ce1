// Messages: an error ends in the throw of 1, a warning returns, and a
// handler sees the whole message in order.
#include "jpeg2000/codestream/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jpeg2000/j2k_test_support.h"

namespace {

using kqtest::CapturingSink;
using Events = std::vector<std::string>;

// `is_error` picks the message class a row drives and also the ending it must have: a throw for an
// error, a plain return for a warning.
struct MessageCase {
  const char* name;
  bool install_handler;
  bool is_error;
  const char* lead_in;
  bool hex_mode;
  Events expected;  // what the handler sees (nothing without one)
};

// Every row sends the same two pieces, "value " and 255, so the expected events differ by lead-in
// and number base alone. An empty lead-in yields no text event of its own, and hexadecimal mode
// turns 255 into "ff".
TEST(J2kMessages, ReportsReachTheHandlerInOrder) {
  const MessageCase cases[] = {
      {"error without handler", false, true, kJ2kCoreErrorLeadIn, false, {}},
      {"warning without handler", false, false, kJ2kCoreWarningLeadIn, false, {}},
      {"error with handler",
       true,
       true,
       kJ2kCoreErrorLeadIn,
       false,
       {"start", "text:JPEG 2000 Core Error:\n", "text:value ", "text:255", "flush", "end"}},
      {"warning with handler",
       true,
       false,
       kJ2kCoreWarningLeadIn,
       false,
       {"start", "text:JPEG 2000 Core Warning:\n", "text:value ", "text:255", "flush", "end"}},
      {"hexadecimal mode",
       true,
       true,
       kJ2kCoreErrorLeadIn,
       true,
       {"start", "text:JPEG 2000 Core Error:\n", "text:value ", "text:ff", "flush", "end"}},
      {"empty lead-in",
       true,
       false,
       "",
       false,
       {"start", "text:value ", "text:255", "flush", "end"}},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh sink per row keeps the events of one row out of the next.
    CapturingSink handler;
    if (c.install_handler) {
      set_core_error_handler(&handler);
      set_core_warning_handler(&handler);
    }
    bool threw = false;
    bool returned = false;
    try {
      if (c.is_error) {
        core_error message(c.lead_in);
        message.set_hex_mode(c.hex_mode);
        message << "value " << 255;
        message.flush();
        // The throw comes out of `end`, after the handler has seen its own "end" event, so nothing
        // may follow it in this branch.
        message.end();
      } else {
        core_warning message(c.lead_in);
        message.set_hex_mode(c.hex_mode);
        message << "value " << 255;
        message.flush();
        message.end();
        returned = true;
      }
    } catch (int thrown) {
      threw = true;
      EXPECT_EQ(thrown, 1);
    }
    // Registration outlives the loop body while the sink does not, so both handlers are cleared
    // before the sink is destroyed.
    set_core_error_handler(nullptr);
    set_core_warning_handler(nullptr);
    EXPECT_EQ(threw, c.is_error);
    EXPECT_EQ(returned, !c.is_error);
    EXPECT_EQ(handler.events, c.expected);
  }
}

// The expected strings carry no lead-in, the double comes out with six decimals, and two warning
// calls give two separate entries.
TEST(J2kMessages, OneCallReportsPutEveryPieceWithTheCoreLeadIns) {
  const std::string error = kqtest::CoreErrorOf([] { report_core_error("a ", -3, " b ", 0.5); });
  EXPECT_EQ(error, "a -3 b 0.500000");
  const std::vector<std::string> warnings = kqtest::WarningsOf([] {
    report_core_warning("first ", 1);
    report_core_warning("second");
  });
  EXPECT_EQ(warnings, (std::vector<std::string>{"first 1", "second"}));
}

}  // namespace
