/*
 * Decodes a BMP step by step from input that may arrive in pieces. A state variable records the
 * next step: file header, rest of a long header, palette or masks, seek to the pixels, pixel rows,
 * done. A step returns 1 when finished and 2 when it needs more input, and the caller can then
 * call again to resume at the same step. Header parsing settles the row sizes and channel masks
 * that the row loaders depend on, and finished rows go to the client through a callback.
 */
#include "codec/bmp_decoder.h"

#include <cstring>

#include "base/codec_limits.h"
#include "platform/core/byte_order.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr char kCorrupt[] = "The Bmp File Is Corrupt";
constexpr char kUnsupported[] = "Unsupported Bmp File";

int32_t LoadSigned32(const uint8_t* bytes) { return int32_t(LoadLittleEndian32(bytes)); }

// The pixel data cannot start before `data_start`, the end of what precedes it.
void RaiseDataOffset(uint32_t* data_offset, uint64_t data_start) {
  if (data_start > UINT32_MAX) FailWith(kCorrupt);
  if (*data_offset < data_start) *data_offset = uint32_t(data_start);
}

// Bytes of a row of `width` pixels of `bits` each, padded to 32 bits.
uint32_t PaddedRowBytes(int32_t width, uint32_t bits) {
  uint64_t row_bits = 0;
  if (!MultiplyWithinLimit(uint64_t(width), bits, &row_bits)) FailWith(kCorrupt);
  // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words or 12 bytes.
  const uint64_t bytes = (row_bits + 31) / 32 * 4;
  if (bytes > kMaxCodecBufferSize) FailWith(kCorrupt);
  return uint32_t(bytes);
}

BmpDecoder::ChannelMask MakeChannelMask(uint32_t mask) {
  BmpDecoder::ChannelMask channel;
  // The bit-count builtins below are undefined for zero, so an absent channel keeps its default
  // values.
  if (mask == 0) return channel;
  channel.mask = mask;
  channel.shift = __builtin_ctz(mask);
  // Spans the lowest to the highest set bit: 0x7C00 has 10 zeros below and 17 above, giving 32 -
  // 17 - 10 = 5.
  channel.width = 32 - __builtin_clz(mask) - channel.shift;
  return channel;
}

}  // namespace

// The decoder owns the palette that ReadHeader hands out in ImageInfo, so that pointer must not
// outlive it.
BmpDecoder::~BmpDecoder() {
  MemFree(row_);
  MemFree(palette_);
}

int BmpDecoder::ReadHeader(BmpModule::ImageInfo* info) {
  for (;;) {
    int result = 1;
    switch (state_) {
      case State::kFileHeader: result = ReadFileHeader(); break;
      case State::kSkipHeaderRest: result = SkipHeaderRest(); break;
      case State::kPaletteOrMasks: result = ReadPaletteOrMasks(); break;
      // From the seek step on the header is complete, so repeated calls give the same info without
      // touching the input.
      default:
        *info = {width_, height_, top_down_, n_comps_, int32_t(palette_count_), palette_};
        return 1;
    }
    if (result != 1) return result;
  }
}

int BmpDecoder::ReadFileHeader() {
  // The extra 4 bytes hold the info header's size, which decides how much to take next.
  const uint8_t* bytes = input_.Take(kFileHeaderSize + 4);
  if (!bytes) return 2;
  if (bytes[0] != 'B' || bytes[1] != 'M') FailWith("Not A Bmp Image");
  data_offset_ = LoadLittleEndian32(bytes + 10);
  header_size_ = LoadLittleEndian32(bytes + 14);
  if (header_size_ != kCoreHeaderSize && header_size_ < kInfoHeaderSize) FailWith(kUnsupported);
  // Fields beyond the first 40 bytes of a longer header are not used.
  const uint32_t header_read = header_size_ == kCoreHeaderSize ? kCoreHeaderSize : kInfoHeaderSize;
  // Goes back so that the next Take covers the file header again together with the info header.
  input_.Restart();
  bytes = input_.Take(kFileHeaderSize + header_read);
  if (!bytes) return 2;
  ReadInfoHeader(bytes + kFileHeaderSize, header_read);
  CheckAndSize();
  input_.Commit();
  header_left_ = header_size_ - header_read;
  state_ = header_left_ ? State::kSkipHeaderRest : State::kPaletteOrMasks;
  return 1;
}

void BmpDecoder::ReadInfoHeader(const uint8_t* header, uint32_t header_size) {
  if (header_size == kCoreHeaderSize) {
    // This short header has unsigned 16-bit sizes and no fields for compression or colour count.
    is_core_ = true;
    width_ = LoadLittleEndian16(header + 4);
    height_ = LoadLittleEndian16(header + 6);
    bpp_ = LoadLittleEndian16(header + 10);
    return;
  }
  width_ = LoadSigned32(header + 4);
  height_ = LoadSigned32(header + 8);
  bpp_ = LoadLittleEndian16(header + 14);
  compression_ = LoadLittleEndian32(header + 16);
  colors_used_ = LoadLittleEndian32(header + 32);
  // A header longer than 40 bytes is accepted just with one plane, no compression and a colour
  // count of 0.
  if (header_size_ > kInfoHeaderSize &&
      (LoadLittleEndian16(header + 12) != 1 || compression_ != kNone || colors_used_ != 0)) {
    FailWith(kUnsupported);
  }
  if (height_ < 0) {
    // A negative height marks rows stored top to bottom. INT32_MIN has no positive counterpart, so
    // it is refused before the negation.
    if (height_ == INT32_MIN) FailWith(kCorrupt);
    height_ = -height_;
    top_down_ = true;
  }
}

void BmpDecoder::CheckAndSize() {
  const bool known_depth =
      bpp_ == 1 || bpp_ == 4 || bpp_ == 8 || bpp_ == 16 || bpp_ == 24 || bpp_ == 32;
  // The colour count may not pass what the depth can index, such as 2 at 1 bit. This also bounds
  // the palette read later.
  if (!known_depth || width_ < 1 || uint64_t{colors_used_} > (uint64_t{1} << bpp_) ||
      compression_ > kBitFields) {
    FailWith(kCorrupt);
  }
  // Stored and delivered rows differ in size: 10 pixels of 1 bit take 4 bytes in the file but 12
  // when delivered at a byte per pixel.
  src_row_bytes_ = PaddedRowBytes(width_, bpp_);
  if (bpp_ <= 8) {
    n_comps_ = 1;
    row_bytes_ = PaddedRowBytes(width_, 8);
  } else if (bpp_ <= 24) {
    n_comps_ = 3;
    row_bytes_ = PaddedRowBytes(width_, 24);
  } else {
    n_comps_ = 4;
    row_bytes_ = src_row_bytes_;
  }
}

void BmpDecoder::EnsureRow() {
  if (row_) return;
  row_ = static_cast<uint8_t*>(MemAllocEx(row_bytes_, kMemMayFail));
  if (!row_) FailWith("Out Of Memory");
  std::memset(row_, 0, row_bytes_);
}

int BmpDecoder::SkipHeaderRest() {
  uint32_t got = 0;
  // Takes whatever has arrived and commits it at once; header_left_ carries the remainder over to
  // the next call.
  input_.TakeUpTo(header_left_, &got);
  input_.Commit();
  header_left_ -= got;
  if (header_left_) return 2;
  state_ = State::kPaletteOrMasks;
  return 1;
}

int BmpDecoder::ReadPaletteOrMasks() {
  const int result = compression_ == kBitFields ? ReadBitFields() : ReadPalette();
  // The state moves on only after success, so a result of 2 repeats the same step.
  if (result == 1) {
    input_.Commit();
    state_ = State::kSeek;
  }
  return result;
}

int BmpDecoder::ReadBitFields() {
  if (bpp_ != 16 && bpp_ != 32) FailWith(kCorrupt);
  const uint8_t* bytes = input_.Take(12);
  if (!bytes) return 2;
  const uint32_t red = LoadLittleEndian32(bytes);
  const uint32_t green = LoadLittleEndian32(bytes + 4);
  const uint32_t blue = LoadLittleEndian32(bytes + 8);
  if ((red & green) || (red & blue) || (green & blue)) FailWith("The Bitfield Bmp File Is Corrupt");
  SetMasks(red, green, blue);
  // 26 is the 14-byte file header plus 12 bytes of masks: after a 40-byte header the pixels start
  // at 66 or later.
  RaiseDataOffset(&data_offset_, uint64_t{header_size_} + 26);
  return 1;
}

int BmpDecoder::ReadPalette() {
  // Without explicit masks a 16-bit pixel has 5 bits per channel, red highest.
  if (bpp_ == 16) SetMasks(0x7C00, 0x03E0, 0x001F);
  if (bpp_ >= 16) return 1;
  const uint32_t count = colors_used_ ? colors_used_ : 1u << bpp_;
  const uint32_t entry_size = is_core_ ? 3 : 4;
  // The whole table must be there before anything is allocated, so repeating the step does not
  // allocate a second palette.
  const uint8_t* bytes = input_.Take(count * entry_size);
  if (!bytes) return 2;
  palette_ = static_cast<uint32_t*>(MemAllocEx(count * sizeof(uint32_t), kMemMayFail));
  if (!palette_) FailWith("Out Of Memory");
  palette_count_ = count;
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t* entry = bytes + i * entry_size;
    // Entries are stored blue, green, red, and pack to 0xRRGGBB; a fourth byte is ignored.
    palette_[i] = uint32_t{entry[0]} | uint32_t{entry[1]} << 8 | uint32_t{entry[2]} << 16;
  }
  // With 256 four-byte entries after a 40-byte header this is 14 + 40 + 1024 = 1078.
  RaiseDataOffset(&data_offset_, kFileHeaderSize + uint64_t{header_size_} + entry_size * count);
  return 1;
}

void BmpDecoder::SetMasks(uint32_t red, uint32_t green, uint32_t blue) {
  // A 16-bit pixel has no bits above the low 16.
  const uint32_t usable = bpp_ == 16 ? 0xFFFF : 0xFFFFFFFF;
  masks_[0] = MakeChannelMask(red & usable);
  masks_[1] = MakeChannelMask(green & usable);
  masks_[2] = MakeChannelMask(blue & usable);
  masks_as_stored_ = bpp_ == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF;
}

int BmpDecoder::LoadImage() {
  // Lets a caller go straight to the image: an unfinished header is read first, and its 2 is
  // passed on.
  if (state_ != State::kSeek && state_ != State::kPixels && state_ != State::kDone) {
    BmpModule::ImageInfo info;
    const int result = ReadHeader(&info);
    if (result != 1) return result;
  }
  if (state_ == State::kSeek) {
    if (!seek_(client_, data_offset_)) FailWith("The Bmp File Is Corrupt, Unexpected Stream Offset");
    // Bytes buffered before the seek belong to the old position and must not be read as pixels.
    input_.Drop();
    row_counter_ = 0;
    column_ = committed_column_ = 0;
    state_ = State::kPixels;
  }
  if (state_ == State::kDone) return 1;
  switch (compression_) {
    case kNone:
    case kBitFields: return LoadUncompressedRows();
    case kRle8:
    case kRle4: return LoadRleRows();
    default: FailWith("Any Uncontrol Error");
  }
}

void BmpDecoder::DeliverRow() {
  // row_counter_ counts rows in file order. In a bottom-up image of height 10, the first stored
  // row is delivered as row 9.
  deliver_(client_, top_down_ ? row_counter_ : height_ - 1 - row_counter_, row_);
  row_counter_++;
}

void BmpDecoder::ClearRow() {
  // Clears only the first dirty_ bytes, so code that writes into the row must keep dirty_ at or
  // past the end of what it wrote.
  std::memset(row_, 0, dirty_);
  dirty_ = 0;
}
