// The header and the block walk that records the frames.
#include "codec/gif_decoder.h"

#include <cstring>

#include "codec/gif_lzw_decoder.h"
#include "platform/core/byte_order.h"

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kHasPalette = 0x80;

// The low three bits give the size as a power of two: 0 means 2 entries, 7 means 256. Each entry
// takes 3 bytes.
int32_t PaletteCount(uint8_t flags) { return 2 << (flags & 7); }

}  // namespace

GifDecoder::~GifDecoder() {
  MemFree(global_palette_);
  MemFree(frames_);
  MemFree(row_);
  delete lzw_;
}

int GifDecoder::ReadHeader(GifModule::ScreenInfo* info) {
  // The screen is parsed only once; later calls report the stored values.
  if (state_ == State::kHeader && ReadScreen() == 2) return 2;
  *info = {screen_width_, screen_height_, global_palette_count_, global_palette_,
           background_index_};
  return 1;
}

int GifDecoder::ReadScreen() {
  const uint8_t* header = input_.Take(13);
  if (!header) return 2;
  // The digit at header[4] is not compared, so both 87a and 89a pass.
  if (std::memcmp(header, "GIF", 3) != 0 || header[3] != '8' || header[5] != 'a') {
    FailWith("Not A Gif Image");
  }
  const uint8_t flags = header[10];
  if (flags & kHasPalette) {
    const int32_t count = PaletteCount(flags);
    const uint8_t* palette = input_.Take(3 * count);
    // Returning before the allocation means that repeating this step cannot leak a palette.
    if (!palette) return 2;
    global_palette_ = static_cast<uint8_t*>(MemAllocEx(3 * count, kMemMayFail));
    if (!global_palette_) FailWith("Out Of Memory");
    std::memcpy(global_palette_, palette, 3 * count);
    global_palette_count_ = count;
  }
  screen_width_ = LoadLittleEndian16(header + 6);
  screen_height_ = LoadLittleEndian16(header + 8);
  background_index_ = header[11];
  input_.Commit();
  // Changed only once everything is stored; until then a return of 2 makes the next call parse the
  // header from its first byte.
  state_ = State::kIntroducer;
  return 1;
}

// Runs one small step per state and commits its input when it completes. A step that returns 2
// leaves state_ as it was, so the next call repeats just that step. Once the trailer is reached,
// further calls return the count at once.
int GifDecoder::LoadFrameInfo(int32_t* frame_count) {
  if (state_ == State::kHeader) {
    GifModule::ScreenInfo info;
    if (ReadHeader(&info) == 2) return 2;
  }
  while (state_ != State::kTrailer) {
    int result = 1;
    switch (state_) {
      case State::kIntroducer: result = ReadIntroducer(); break;
      case State::kExtensionLabel: result = ReadExtensionLabel(); break;
      case State::kGraphicControl: result = ReadGraphicControl(); break;
      case State::kSkipSubBlocks: result = SkipSubBlocks(); break;
      // Only kImageDescriptor is left here: the header was handled above and the trailer ends the
      // loop.
      default: result = ReadImageDescriptor(); break;
    }
    if (result == 2) return 2;
    input_.Commit();
  }
  *frame_count = frame_count_;
  return 1;
}

int GifDecoder::ReadIntroducer() {
  const uint8_t* byte = input_.Take(1);
  if (!byte) return 2;
  switch (*byte) {
    case kExtensionIntroducer: state_ = State::kExtensionLabel; break;
    case kImageSeparator: state_ = State::kImageDescriptor; break;
    case kTrailer: state_ = State::kTrailer; break;
    default: FailWith("The Gif File Is Corrupt");
  }
  return 1;
}

// Comments, plain text and application blocks are not kept: their
// sub-blocks are passed over.
int GifDecoder::ReadExtensionLabel() {
  const uint8_t* label = input_.Take(1);
  if (!label) return 2;
  state_ = *label == kGraphicControlLabel ? State::kGraphicControl : State::kSkipSubBlocks;
  return 1;
}

// The first sub-block holds the fields; anything after it is passed over.
int GifDecoder::ReadGraphicControl() {
  const uint8_t* size = input_.Take(1);
  if (!size) return 2;
  const uint8_t* fields = input_.Take(*size);
  if (!fields) return 2;
  // The fields need 4 bytes: flags, a two-byte delay and the transparent index. A shorter block
  // leaves the pending control unchanged.
  if (*size >= 4) {
    pending_control_ = {true, fields[0], LoadLittleEndian16(fields + 1), fields[3]};
  }
  // A size of 0 is itself the terminator, so there are no further sub-blocks to skip.
  state_ = *size ? State::kSkipSubBlocks : State::kIntroducer;
  return 1;
}

// One sub-block a step, so that long data never has to arrive in one piece.
int GifDecoder::SkipSubBlocks() {
  const uint8_t* size = input_.Take(1);
  if (!size) return 2;
  if (*size == 0) {
    state_ = State::kIntroducer;
    return 1;
  }
  if (!input_.Take(*size)) return 2;
  return 1;
}

int GifDecoder::ReadImageDescriptor() {
  if (screen_width_ == 0 || screen_height_ == 0) FailWith("No Image Header Info");
  const uint8_t* descriptor = input_.Take(9);
  if (!descriptor) return 2;
  Frame frame = {};
  frame.left = LoadLittleEndian16(descriptor);
  frame.top = LoadLittleEndian16(descriptor + 2);
  frame.width = LoadLittleEndian16(descriptor + 4);
  frame.height = LoadLittleEndian16(descriptor + 6);
  frame.flags = descriptor[8];
  // The 16-bit values are added as int, so the sums cannot wrap. On a screen 30 wide, left 10 with
  // width 20 just fits.
  if (frame.left + frame.width > screen_width_ || frame.top + frame.height > screen_height_) {
    FailWith("Image Data Out Of LSD, The File May Be Corrupt");
  }
  const uint8_t* local_palette = nullptr;
  if (frame.flags & kHasPalette) {
    frame.local_palette_count = PaletteCount(frame.flags);
    local_palette = input_.Take(3 * frame.local_palette_count);
    if (!local_palette) return 2;
  }
  const uint8_t* code_size = input_.Take(1);
  if (!code_size) return 2;
  frame.code_size = *code_size;
  uint32_t window_position = 0;
  position_(client_, &window_position);
  // File position of the first data sub-block, just after the code size byte. If the window starts
  // at 1000 with the image separator and there is no local palette, 1 + 9 + 1 bytes give 1011.
  frame.data_position = window_position + input_.Consumed();
  // Called after the last possible return of 2, so the caller is asked once per frame. If it
  // declines, local_palette stays null although the count is still set.
  if (local_palette && keep_palette_) {
    const int32_t size = 3 * frame.local_palette_count;
    uint8_t* kept = keep_palette_(client_, frame_count_, size);
    if (kept) std::memcpy(kept, local_palette, size);
    frame.local_palette = kept;
  }
  frame.control = pending_control_;
  // A graphic control applies to one image; a following frame without its own gets zeros.
  pending_control_ = {};
  AddFrame(frame);
  // The pixel data is only passed over here; LoadFrame decodes it later from data_position.
  state_ = State::kSkipSubBlocks;
  return 1;
}

void GifDecoder::AddFrame(const Frame& frame) {
  if (frame_count_ == frame_capacity_) {
    const int32_t capacity = frame_capacity_ ? 2 * frame_capacity_ : 8;
    // Kept apart from frames_ so that the old array is still owned, and freed by the destructor,
    // if growing fails. Capacity goes 8, 16, 32, so the ninth frame triggers the first move.
    void* grown = MemReallocEx(frames_, size_t(capacity) * sizeof(Frame), kMemMayFail);
    if (!grown) FailWith("Out Of Memory");
    frames_ = static_cast<Frame*>(grown);
    frame_capacity_ = capacity;
  }
  frames_[frame_count_++] = frame;
}
