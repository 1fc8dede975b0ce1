/*
 * Formats numbers as text and forwards each piece of a report to the handler that was in the slot
 * when the message was built. Changing a slot therefore affects later messages only, and with an
 * empty slot the text is dropped while an error still throws.
 */
#include "jpeg2000/codestream/messages.h"

#include <climits>
#include <cstdio>

const char kJ2kCoreErrorLeadIn[] = "JPEG 2000 Core Error:\n";
const char kJ2kCoreWarningLeadIn[] = "JPEG 2000 Core Warning:\n";
const char kJp2ErrorLeadIn[] = "Error in JP2 File Format Support:\n";
const char kJ2kRegionErrorLeadIn[] = "Error in JPEG 2000 Region Decompressor:\n";

namespace {

message_sink* g_error_handler = nullptr;
message_sink* g_warning_handler = nullptr;

}  // namespace

void set_core_error_handler(message_sink* handler) { g_error_handler = handler; }
void set_core_warning_handler(message_sink* handler) { g_warning_handler = handler; }

void message_sink::put_integer(int64_t value) {
  char text[80];
  // Values in int range print at int width, so -1 in hexadecimal mode gives ffffffff, not sixteen
  // digits.
  if (value >= INT_MIN && value <= INT_MAX) {
    std::snprintf(text, sizeof text, hex_mode_ ? "%x" : "%d", int(value));
  } else {
    std::snprintf(text, sizeof text, hex_mode_ ? "%llx" : "%lld", (long long)value);
  }
  put_text(text);
}

void message_sink::put_real(double value) {
  char text[80];
  // Very large values have more digits than the buffer holds; snprintf cuts them to 79 characters.
  std::snprintf(text, sizeof text, "%f", value);
  put_text(text);
}

core_message::core_message(message_sink* handler, const char* lead_in) : handler_(handler) {
  if (handler_) handler_->start_message();
  if (*lead_in) put_text(lead_in);
}

void core_message::put_text(const char* text) {
  if (handler_) handler_->put_text(text);
}

void core_message::flush(bool end_of_message) {
  // The argument is not passed on: the handler gets true only from deliver_end.
  if (handler_) handler_->flush(false);
}

void core_message::deliver_end() {
  if (handler_) handler_->flush(true);
}

core_error::core_error(const char* lead_in) : core_message(g_error_handler, lead_in) {}

void core_error::end() {
  deliver_end();
  throw 1;
}

core_warning::core_warning(const char* lead_in) : core_message(g_warning_handler, lead_in) {}

void core_warning::end() { deliver_end(); }
