/*
 * Decodes fax data one row per GetNextLine call, each call resuming at the bit position the last
 * one saved. Create allocates the row and both change lists up front. Unless K is 0, a finished
 * row's changes become the reference for the next, so rows must be decoded in order from Rewind.
 */
#include "codec/fax_decoder.h"

#include <algorithm>
#include <cstring>

#include "codec/fax_bit_reader.h"
#include "codec/fax_line_decoder.h"
#include "codec/fax_lines.h"

FaxDecoder* FaxDecoder::Create(const uint8_t* src, uint32_t size, int width, int height, int k,
                               bool end_of_line, bool encoded_byte_align, bool black_is_1,
                               int columns, int rows) {
  if (columns == 0) columns = width;
  if (rows == 0) rows = height;
  if (columns < 1 || columns > kFaxMaxWidth || rows < 0) return nullptr;
  auto* decoder = new FaxDecoder(src, size, k, end_of_line, encoded_byte_align, black_is_1);
  if (!decoder) return nullptr;
  decoder->orig_width_ = decoder->output_width_ = columns;
  decoder->orig_height_ = decoder->output_height_ = rows;
  decoder->n_comps_ = 1;
  decoder->bpc_ = 1;
  // Rows are padded to whole 32-bit words: 33 columns give 64 / 32 * 4 = 8 bytes.
  decoder->pitch_ = (columns + 31) / 32 * 4;
  decoder->line_ = static_cast<uint8_t*>(MemAlloc(size_t(decoder->pitch_)));
  // Room for the changes of any row: listing them never fails later.
  if (!decoder->line_ || !decoder->reference_.ReserveWholeRow(columns) ||
      !decoder->reference_.SetWhite(columns) || !decoder->changes_.ReserveWholeRow(columns)) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

FaxDecoder::FaxDecoder(const uint8_t* src, uint32_t size, int k, bool end_of_line,
                       bool encoded_byte_align, bool black_is_1)
    : src_(src),
      src_size_(size),
      k_(k),
      end_of_line_(end_of_line),
      encoded_byte_align_(encoded_byte_align),
      black_is_1_(black_is_1) {}

FaxDecoder::~FaxDecoder() { MemFree(line_); }

int32_t FaxDecoder::GetSrcOffset() {
  // A partly read byte counts as used: bit position 9 gives 16 / 8 = 2.
  return int32_t(std::min<uint64_t>((bit_position_ + 7) / 8, INT32_MAX));
}

bool FaxDecoder::Rewind() {
  reference_.SetWhite(output_width_);
  bit_position_ = 0;
  return true;
}

const uint8_t* FaxDecoder::GetNextLine() {
  FaxBitReader bits(src_, src_size_, bit_position_);
  FaxSkipEol(bits);
  if (bits.AtEnd()) {
    bit_position_ = bits.position();
    return nullptr;
  }
  std::memset(line_, 0xFF, size_t(pitch_));
  // K > 0: a tag bit before each row, 1 for a one-dimensional row.
  bool two_dimensional = k_ < 0;
  if (k_ > 0) {
    two_dimensional = bits.Peek(1) == 0;
    bits.Skip(1);
  }
  // A row cut short keeps the white it was filled with.
  FaxRunRecorder recorder(line_, output_width_, changes_);
  if (two_dimensional) {
    FaxDecode2DLine(bits, recorder, reference_, output_width_);
  } else {
    FaxDecode1DLine(bits, recorder, output_width_);
  }
  // With K = 0 no row refers to another, so no list is kept. This must precede the inversion
  // below, as Take has to see white as 1 bits.
  if (k_ != 0) {
    if (!recorder.Finish()) changes_.Take(line_, output_width_);
    changes_.Swap(reference_);
  }
  if (end_of_line_) FaxSkipEol(bits);
  // Moves to the next multiple of 8 bits from the start of the data: position 13 skips 3.
  if (encoded_byte_align_) bits.AlignToByte();
  bit_position_ = bits.position();
  // Padding bits flip too. The next call refills the row with 0xFF, so the inversion never carries
  // over.
  if (black_is_1_) {
    for (int32_t i = 0; i < pitch_; i++) line_[i] = uint8_t(~line_[i]);
  }
  return line_;
}
