// The GIF decoder behind GifModule: a block walk and a frame decoder over a
// StepInput. Failures leave as CodecFailure, caught at the module entry.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "codec/gif_module.h"
#include "codec/step_input.h"

class GifLzwDecoder;

class GifDecoder : public ManagedObject {
 public:
  GifDecoder(const GifModule& module, void* client)
      : position_(module.position_callback),
        keep_palette_(module.palette_callback),
        frame_ready_(module.frame_callback),
        deliver_(module.row_callback),
        client_(client) {}
  ~GifDecoder();
  GifDecoder(const GifDecoder&) = delete;
  GifDecoder& operator=(const GifDecoder&) = delete;

  StepInput& input() { return input_; }
  FailureLatch& latch() { return latch_; }

  int ReadHeader(GifModule::ScreenInfo* info);
  int LoadFrameInfo(int32_t* frame_count);
  int LoadFrame(int32_t frame);
  // Ends a frame decode that failed; the next LoadFrame starts afresh.
  void AbandonFrame();

 private:
  enum class State { kHeader, kIntroducer, kExtensionLabel, kGraphicControl, kSkipSubBlocks,
                     kImageDescriptor, kTrailer };

  struct GraphicControl {
    bool present;
    uint8_t flags;
    uint16_t delay;
    uint8_t transparent_index;
  };

  struct Frame {
    GraphicControl control;
    uint16_t left, top, width, height;
    uint8_t flags;
    uint8_t code_size;
    int32_t local_palette_count;
    const uint8_t* local_palette;  // the caller's buffer, or null
    uint32_t data_position;
  };

  // Each returns 1 when its step is done, 2 when it needs more input.
  int ReadScreen();
  int ReadIntroducer();
  int ReadExtensionLabel();
  int ReadGraphicControl();
  int SkipSubBlocks();
  int ReadImageDescriptor();
  void AddFrame(const Frame& frame);

  void StartFrame(int32_t frame);
  int DecodeFrame();
  void DeliverRow();
  void FreeRow();

  GifModule::PositionCallback position_;
  GifModule::PaletteCallback keep_palette_;
  GifModule::FrameCallback frame_ready_;
  GifModule::RowCallback deliver_;
  void* client_;
  StepInput input_;
  FailureLatch latch_;
  State state_ = State::kHeader;

  uint16_t screen_width_ = 0;
  uint16_t screen_height_ = 0;
  uint8_t* global_palette_ = nullptr;
  int32_t global_palette_count_ = 0;
  uint8_t background_index_ = 0;
  GraphicControl pending_control_ = {};

  Frame* frames_ = nullptr;
  int32_t frame_count_ = 0;
  int32_t frame_capacity_ = 0;

  // The frame being decoded.
  int32_t current_frame_ = -1;
  uint8_t* row_ = nullptr;
  uint32_t row_filled_ = 0;
  int32_t row_number_ = 0;
  int32_t pass_ = 0;
  bool need_sub_block_ = true;
  GifLzwDecoder* lzw_ = nullptr;
};
