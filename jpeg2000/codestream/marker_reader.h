// Reads marker codes and marker segments of the main and tile-part headers,
// skipping corrupt SOP and SOT codes and the reserved codes 0xFF30..0xFF3F.
// An EOC ends the code-stream wherever it stands and is never returned.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class codestream_input;
class message_sink;

class marker_reader : public ManagedObject {
 public:
  // A reader on `input`, or (without input) a holder of a copied segment.
  explicit marker_reader(codestream_input* input = nullptr) : input_(input) {}
  ~marker_reader();
  marker_reader(const marker_reader&) = delete;
  marker_reader& operator=(const marker_reader&) = delete;

  // Reads the next marker and its segment. `from_sot_only` counts only codes
  // from 0xFF90 as markers; `skip_to_marker` passes over other bytes instead
  // of failing. False (code 0) when no marker segment could be read.
  bool read(bool from_sot_only, bool skip_to_marker);
  // Takes the code, length and a body of its own, sized to the length.
  void copy(const marker_reader& source);

  uint16_t code() const { return code_; }
  // Body bytes, without the two length bytes.
  int length() const { return length_; }
  const uint8_t* body() const { return body_; }
  // Whether a read met the EOC: the code-stream ended where it should.
  bool met_eoc() const { return met_eoc_; }

 private:
  bool fail();
  // The big-endian length field; false at the end of the input.
  bool read_length_field(int& length);
  bool read_body();

  codestream_input* input_;
  uint16_t code_ = 0;
  int length_ = 0;
  int capacity_ = 0;
  uint8_t* body_ = nullptr;
  bool reserved_code_warned_ = false;
  bool met_eoc_ = false;
};

// Writes "<SOC>" and the like for the known codes, else "0x" and the code in
// lower-case hexadecimal.
void write_marker_name(uint16_t code, message_sink& message);
