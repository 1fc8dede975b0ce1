// Decoding one recorded frame: its data sub-blocks through the LZW decoder,
// rows in stored or interlaced order.
#include <cstring>

#include "codec/gif_decoder.h"
#include "codec/gif_lzw_decoder.h"

namespace {

constexpr uint8_t kInterlaced = 0x40;
constexpr int32_t kPasses = 4;
// For a height of 10 the passes deliver rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
constexpr int32_t kPassStart[kPasses] = {0, 4, 2, 1};
constexpr int32_t kPassStep[kPasses] = {8, 8, 4, 2};
constexpr char kDecodeError[] = "Decode Image Data Error";

}  // namespace

int GifDecoder::LoadFrame(int32_t frame) {
  if (frame < 0 || frame >= frame_count_) return 0;
  // Asking for the frame in progress resumes it; asking for another one discards the partial
  // decode.
  if (frame != current_frame_) {
    AbandonFrame();
    // An empty frame counts as done without any callback.
    if (frames_[frame].width == 0 || frames_[frame].height == 0) return 1;
    StartFrame(frame);
  }
  return DecodeFrame();
}

void GifDecoder::StartFrame(int32_t frame) {
  const Frame& record = frames_[frame];
  // The LZW decoder sizes its tables by this value and relies on the caller for the range check.
  if (record.code_size < GifLzwDecoder::kMinRootSize ||
      record.code_size > GifLzwDecoder::kMaxRootSize) {
    FailWith("Code Length Out Of Range");
  }
  row_ = static_cast<uint8_t*>(MemAllocEx(record.width, kMemMayFail));
  if (!row_) FailWith("Out Of Memory");
  std::memset(row_, 0, record.width);
  const GraphicControl& control = record.control;
  const IntRect rect(record.left, record.top, record.left + record.width,
                     record.top + record.height);
  // Control flags hold transparency in bit 0, user input in bit 1 and disposal in bits 2 to 4:
  // 0x09 means transparent, no user input, disposal 2.
  const int accepted =
      frame_ready_(client_, record.data_position, rect, record.local_palette_count,
                   record.local_palette, control.delay, (control.flags >> 1) & 1,
                   control.present && (control.flags & 1) ? control.transparent_index : -1,
                   (control.flags >> 2) & 7, (record.flags & kInterlaced) != 0);
  if (!accepted) {
    FreeRow();
    FailWith("Error Read Record Position Data");
  }
  if (!lzw_) {
    lzw_ = new GifLzwDecoder();
    if (!lzw_) {
      FreeRow();
      FailWith("Out Of Memory");
    }
  }
  lzw_->Start(record.code_size);
  // The caller has moved to the frame's data, so what remains of the old window no longer applies.
  input_.Drop();
  // Set only after everything above succeeded, so a failed start is not mistaken for a frame to
  // resume.
  current_frame_ = frame;
  row_filled_ = 0;
  row_number_ = 0;
  pass_ = 0;
  need_sub_block_ = true;
}

int GifDecoder::DecodeFrame() {
  const uint32_t width = frames_[current_frame_].width;
  for (;;) {
    if (need_sub_block_) {
      const uint8_t* size = input_.Take(1);
      const uint8_t* data = size ? input_.Take(*size) : nullptr;
      if (!data) {
        // Size and data are needed together, so the next call begins again at the size byte.
        input_.Restart();
        return 2;
      }
      // The data must end with the end code, not with the block terminator.
      if (*size == 0) FailWith(kDecodeError);
      input_.Commit();
      // The decoder reads directly from the input window. That works because 2 is returned only
      // when it has used up its sub-block.
      lzw_->SetInput(data, *size);
      need_sub_block_ = false;
    }
    uint32_t produced = 0;
    const GifLzwDecoder::Result result = lzw_->Decode(row_ + row_filled_, width - row_filled_,
                                                      &produced);
    row_filled_ += produced;
    switch (result) {
      case GifLzwDecoder::kOutputFull:
        DeliverRow();
        row_filled_ = 0;
        break;
      case GifLzwDecoder::kNeedInput:
        need_sub_block_ = true;
        break;
      // A full row is reported only when more output is pending, so the last row, full or not, is
      // delivered here. With width 5 and 3 bytes filled, the last two become 0.
      case GifLzwDecoder::kEnd:
        std::memset(row_ + row_filled_, 0, width - row_filled_);
        DeliverRow();
        AbandonFrame();
        return 1;
      default:
        FailWith(kDecodeError);
    }
  }
}

// Rows beyond the frame, or beyond the last interlace pass, are dropped.
void GifDecoder::DeliverRow() {
  const Frame& frame = frames_[current_frame_];
  if (pass_ >= kPasses || row_number_ >= frame.height) return;
  deliver_(client_, row_number_, row_);
  if (!(frame.flags & kInterlaced)) {
    row_number_++;
    return;
  }
  // For a height of 3, row 0 steps to 8, pass 1 starts too low at 4, and rows 2 and 1 follow; then
  // pass_ reaches 4.
  row_number_ += kPassStep[pass_];
  // Passes with no rows in a short frame are passed over.
  while (row_number_ >= frame.height && ++pass_ < kPasses) row_number_ = kPassStart[pass_];
}

void GifDecoder::AbandonFrame() {
  FreeRow();
  current_frame_ = -1;
}

void GifDecoder::FreeRow() {
  MemFree(row_);
  // Cleared because failure paths and the destructor may free the row again.
  row_ = nullptr;
}
