/*
 * Streams the text after the lead-in into a `core_error`, whose `end` does not return.
 */
#include "jpeg2000/jp2/jp2_error.h"

#include "jpeg2000/codestream/messages.h"

void report_jp2_error(const char* text) {
  core_error message(kJp2ErrorLeadIn);
  message << text;
  message.end();
}
