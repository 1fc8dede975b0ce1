// One open box of a JP2-family file: a compressed source whose bytes are
// the box body. Sub-boxes open inside an open box and share its read
// position, so the parent is locked while one is open; closing a box moves
// its parent past it.
#pragma once

#include <cstdint>

#include "jpeg2000/jp2/j2k_compressed_source.h"
#include "jpeg2000/jp2/jp2_family_src.h"

class jp2_input_box : public j2k_compressed_source {
 public:
  jp2_input_box() = default;
  ~jp2_input_box() override { close(); }

  // False when the body was not read to its end (the box is closed anyway).
  bool close() override;
  int query_capabilities() override { return capabilities_; }
  int read(uint8_t* buffer, int count) override;
  // Offset within the body, clamped to it; false on a source that cannot seek.
  bool seek(int offset) override;
  int tell() override { return read_position_ - partial_word_count_ - contents_start_; }
  bool select_tile_header_bin(int tile_number, int tile_count) override { return false; }
  bool select_precinct_bin(int precinct_id) override { return false; }

  // The next box inside `parent`, or false when no complete header is left.
  virtual bool open_sub_box(jp2_input_box& parent);
  // The box at `locator`, or false when no complete header is there.
  virtual bool open(jp2_family_src* family, jp2_locator locator);
  // The box after the one this object last closed.
  virtual bool open_next();
  // Takes over the open `donor`, which is closed.
  virtual void transplant(jp2_input_box& donor);
  virtual bool select_stream_header_bin(int codestream_index, bool need_main_header) {
    return false;
  }

  // Big-endian words of the body. A word found only in part is kept, and a
  // later call completes it.
  bool read_big_endian_u32(uint32_t& value);
  bool read_big_endian_u16(uint16_t& value);

  // The whole box as it stands in the file, header included (0 when closed).
  int box_byte_count() const;
  // Body bytes not yet delivered, -1 for a box running to the end of its
  // container.
  int remaining_bytes() const;

  bool is_open() const { return is_open_; }
  uint32_t get_box_type() const { return box_type_; }
  jp2_locator get_locator() const { return locator_; }
  int get_box_header_length() const { return header_length_; }

 private:
  // Reads the header at the read position (see open): false, with the box
  // closed, when the header is incomplete.
  bool parse_header();
  // Header fields: false, with the box closed, when they are cut short.
  bool read_header_bytes(uint8_t* bytes, int count);
  // Completes a 32-bit length field: 1 means the 64-bit length follows.
  bool read_length(int64_t& length, int& header_length);
  bool parse_placeholder();
  bool read_stream_equivalent(uint32_t flags);
  void reset_closed();
  // Opens sub-boxes from the parent's read position, stepping over type 0.
  bool open_within_parent();
  // Steps over top-level boxes of type 0 from the locator on.
  bool open_at_locator();
  void set_capabilities();
  // Raises `text` with the box closed first.
  [[noreturn]] void fail(const char* text);

  jp2_locator locator_{0, -1, 0};
  jp2_input_box* parent_ = nullptr;
  jp2_family_src* family_ = nullptr;
  uint32_t box_type_ = 0;
  int64_t box_length_ = 0;
  int header_length_ = 0;
  int length_in_parent_ = 0;
  int contents_start_ = 0;
  int contents_limit_ = 0;
  int data_bin_id_ = -1;
  int codestream_min_ = -1;
  int codestream_lim_ = -1;
  int data_bin_class_ = -1;
  bool can_dereference_ = false;
  bool rubber_length_ = false;
  bool is_open_ = false;
  bool is_locked_ = false;
  int capabilities_ = 0;
  int read_position_ = 0;
  int codestream_id_ = -1;
  uint8_t partial_word_[24] = {};
  int partial_word_count_ = 0;
};
