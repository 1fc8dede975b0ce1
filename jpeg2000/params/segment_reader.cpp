#include "jpeg2000/params/segment_reader.h"

#include "jpeg2000/codestream/messages.h"

uint32_t segment_reader::read(int bytes) {
  if (remaining() < bytes) report_too_small();
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | *cursor_++;
  return value;
}

void segment_reader::report_too_small() const {
  report_core_error("Malformed ", segment_name_,
                    " marker segment encountered. Marker segment is too small.");
}

void segment_reader::expect_end() const {
  if (remaining() == 0) return;
  report_core_error("Malformed ", segment_name_, " marker segment encountered. The final ",
                    remaining(), " bytes were not consumed!");
}
