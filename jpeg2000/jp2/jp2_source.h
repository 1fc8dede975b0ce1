// A whole JP2 file. After read_header it is the open contiguous code-stream
// box, whose body the code-stream reader reads as its source, and it holds
// the descriptions of the JP2 header.
#pragma once

#include "jpeg2000/jp2/j2_channels.h"
#include "jpeg2000/jp2/j2_colour.h"
#include "jpeg2000/jp2/j2_dimensions.h"
#include "jpeg2000/jp2/j2_palette.h"
#include "jpeg2000/jp2/jp2_input_box.h"

class j2_header;

class jp2_source : public jp2_input_box {
 public:
  jp2_source() = default;
  ~jp2_source() override;

  // Opens the first box at `locator`. A different or re-opened family
  // source forgets what an earlier read_header found.
  bool open(jp2_family_src* family, jp2_locator locator) override;
  // Reads the signature, file type and header boxes up to the first
  // contiguous code-stream box and stays open on it. False when the source
  // ends first; malformed boxes are errors. Continues where an earlier call
  // stopped.
  bool read_header();

  // Empty until the header box has been read.
  jp2_dimensions get_dimensions() const;
  jp2_colour get_colour() const;
  jp2_palette get_palette() const;
  jp2_channels get_channels() const;

  // The signature, file type and header boxes, whole.
  int get_header_bytes() const { return header_bytes_; }

 private:
  void accept_signature();
  void read_file_type();
  void read_header_box();
  void forget_header();
  void add_header_bytes(int bytes);

  bool signature_accepted_ = false;
  bool file_type_read_ = false;
  bool header_box_read_ = false;
  bool codestream_found_ = false;
  bool header_complete_ = false;
  j2_header* header_ = nullptr;
  int header_bytes_ = 0;
  const jp2_family_src* family_seen_ = nullptr;
  int family_open_count_ = 0;
};
