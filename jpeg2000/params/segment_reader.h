// Reads the big-endian fields of a marker segment body. Running past the
// end is the core error "Malformed <name> marker segment encountered.
// Marker segment is too small."; bytes left at the end are the error that
// says how many were not consumed.
#pragma once

#include <cstdint>

class segment_reader {
 public:
  segment_reader(const uint8_t* body, int length, const char* segment_name)
      : cursor_(body), end_(body + (length > 0 ? length : 0)), segment_name_(segment_name) {}

  // The next `bytes` (1, 2 or 4) as an unsigned big-endian value.
  uint32_t read(int bytes);
  int remaining() const { return int(end_ - cursor_); }
  // The name the messages use from here on, such as "COD/COC".
  void rename(const char* segment_name) { segment_name_ = segment_name; }
  [[noreturn]] void report_too_small() const;
  // The not-consumed error when bytes are left.
  void expect_end() const;

 private:
  const uint8_t* cursor_;
  const uint8_t* end_;
  const char* segment_name_;
};
