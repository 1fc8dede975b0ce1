/*
 * Walks a cursor over a segment body that the reader does not own, so the bytes must outlive it;
 * malformed lengths end in a core error.
 */
#include "jpeg2000/params/segment_reader.h"

#include "jpeg2000/codestream/messages.h"
#include "platform/core/byte_order.h"

uint32_t segment_reader::read(int bytes) {
  // Checked before the load, so neither the load nor the cursor goes past the end.
  if (remaining() < bytes) report_too_small();
  // Marker segment fields are one, two or four bytes long.
  const uint32_t value = bytes == 4   ? LoadBigEndian32(cursor_)
                         : bytes == 2 ? LoadBigEndian16(cursor_)
                                      : *cursor_;
  cursor_ += bytes;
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
