// The BMP decoder behind BmpModule: a small state machine over a StepInput.
// Failures leave as CodecFailure, caught at the module entry.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "codec/bmp_module.h"
#include "codec/step_input.h"

class BmpDecoder : public ManagedObject {
 public:
  BmpDecoder(BmpModule::SeekCallback seek, BmpModule::RowCallback deliver, void* client)
      : seek_(seek), deliver_(deliver), client_(client) {}
  ~BmpDecoder();
  BmpDecoder(const BmpDecoder&) = delete;
  BmpDecoder& operator=(const BmpDecoder&) = delete;

  StepInput& input() { return input_; }
  FailureLatch& latch() { return latch_; }
  // 1 or 2 as the module entries.
  int ReadHeader(BmpModule::ImageInfo* info);
  int LoadImage();

  // Red, green and blue channels picked from a pixel value by bit masks.
  struct ChannelMask {
    uint32_t mask = 0;
    int shift = 0;  // lowest set bit
    int width = 0;  // bits from the lowest to the highest set bit
  };

 private:
  enum class State { kDone, kFileHeader, kSkipHeaderRest, kPaletteOrMasks, kSeek, kPixels };
  enum Compression : uint32_t { kNone = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

  int ReadFileHeader();
  void ReadInfoHeader(const uint8_t* header, uint32_t header_size);
  void CheckAndSize();
  int SkipHeaderRest();
  int ReadPaletteOrMasks();
  int ReadBitFields();
  int ReadPalette();
  void SetMasks(uint32_t red, uint32_t green, uint32_t blue);

  int LoadUncompressedRows();
  int LoadRleRows();
  // One RLE run of `count` pixels at the current column; `values` are the
  // stored bytes (one byte repeated for an encoded run).
  void WriteRun(const uint8_t* values, uint32_t count, bool encoded);
  void ApplyDelta(uint32_t dx, uint32_t dy);
  void ConvertRow(const uint8_t* stored);
  // The row buffer is taken once pixel data arrives, so that a header alone
  // never makes the decoder ask for a huge block.
  void EnsureRow();
  void DeliverRow();
  // Blanks the row where RLE codes wrote, so that blank rows of a wide
  // image cost nothing.
  void ClearRow();

  BmpModule::SeekCallback seek_;
  BmpModule::RowCallback deliver_;
  void* client_;
  StepInput input_;
  FailureLatch latch_;
  State state_ = State::kFileHeader;

  int32_t width_ = 0;
  int32_t height_ = 0;
  bool top_down_ = false;
  bool is_core_ = false;
  uint32_t compression_ = kNone;
  uint16_t bpp_ = 0;
  uint32_t colors_used_ = 0;
  int32_t n_comps_ = 0;
  uint32_t src_row_bytes_ = 0;
  uint32_t row_bytes_ = 0;
  uint8_t* row_ = nullptr;
  uint32_t* palette_ = nullptr;
  uint32_t palette_count_ = 0;
  uint32_t data_offset_ = 0;
  uint32_t header_size_ = 0;
  uint32_t header_left_ = 0;  // bytes of a long info header still to skip
  ChannelMask masks_[3];      // red, green, blue
  bool masks_as_stored_ = true;
  int32_t row_counter_ = 0;
  uint32_t column_ = 0;
  uint32_t committed_column_ = 0;
  uint32_t dirty_ = 0;  // the row's bytes up to here may be non-zero
};
