/*
 * Passes a GIF user's calls on to the decoder and turns failures raised there into a result of 0
 * with a message in error_text. After Start, the caller feeds input, walks the blocks with
 * LoadFrameInfo and then decodes frames, feeding more whenever 2 comes back.
 */
#include "codec/gif_module.h"

#include "codec/gif_decoder.h"

const char* GifModule::GetLastError() { return error_text; }

GifDecoder* GifModule::Start(void* client) {
  if (!position_callback || !frame_callback || !row_callback) return nullptr;
  return new GifDecoder(*this, client);
}

void GifModule::Finish(GifDecoder* context) { delete context; }

uint32_t GifModule::GetAvailInput(GifDecoder* context, const uint8_t** data) {
  return context->input().Available(data);
}

void GifModule::Input(GifDecoder* context, const uint8_t* data, uint32_t size) {
  context->input().Set(data, size);
}

int GifModule::ReadHeader(GifDecoder* context, ScreenInfo* info) {
  return context->latch().Run(error_text, [&] { return context->ReadHeader(info); });
}

int GifModule::LoadFrameInfo(GifDecoder* context, int32_t* frame_count) {
  return context->latch().Run(error_text, [&] { return context->LoadFrameInfo(frame_count); });
}

// A frame that fails leaves the walk intact: the next LoadFrame starts that
// or another frame afresh.
int GifModule::LoadFrame(GifDecoder* context, int32_t frame) {
  const int result = RunGuarded(error_text, [&] { return context->LoadFrame(frame); });
  // A frame number out of range also gives 0, so it discards a frame that was partly decoded.
  if (result == 0) context->AbandonFrame();
  return result;
}
