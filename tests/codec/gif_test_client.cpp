/*
 * Decodes a complete GIF through the module's callback interface and copies all it reports into
 * plain structs. DecodeGif runs the header, the block walk and then each frame through one
 * PieceFeeder, which supplies the input in the chosen piece size. The callbacks share a Client:
 * they ask the feeder for its position, move it to a frame's data and fill the current frame
 * record. A failed header or walk leaves the frame list empty, while a failed frame does not stop
 * those after it.
 */
#include "tests/codec/gif_test_client.h"

#include <memory>

#include "tests/codec/piece_feeder.h"

namespace kqtest {

namespace {

// State behind the callbacks' untyped pointer. The frame pointer must be set before LoadFrame,
// since StartFrame and TakeRow use it unchecked. The palette buffers live until DecodeGif returns,
// which is after Finish.
struct Client {
  PieceFeeder* feeder;
  const GifDecodeOptions* options;
  std::vector<std::unique_ptr<Bytes>> palettes;
  GifFrameDecoded* frame = nullptr;
};

void WindowPosition(void* client, uint32_t* position) {
  *position = static_cast<Client*>(client)->feeder->window_position();
}

uint8_t* KeepPalette(void* client, int32_t, int32_t size) {
  auto* self = static_cast<Client*>(client);
  self->palettes.push_back(std::make_unique<Bytes>(size_t(size)));
  return self->palettes.back()->data();
}

int StartFrame(void* client, uint32_t data_position, const IntRect& rect, int32_t palette_count,
               const uint8_t* palette, int32_t delay, int32_t user_input,
               int32_t transparent_index, int32_t disposal, bool interlaced) {
  auto* self = static_cast<Client*>(client);
  GifFrameDecoded& frame = *self->frame;
  frame.announced = true;
  frame.data_position = data_position;
  frame.rect = rect;
  frame.local_palette_count = palette_count;
  // The count is in entries of three bytes. It can be above zero with a null pointer when no
  // palette callback is set.
  if (palette) frame.local_palette.assign(palette, palette + 3 * palette_count);
  frame.delay = delay;
  frame.user_input = user_input;
  frame.transparent_index = transparent_index;
  frame.disposal = disposal;
  frame.interlaced = interlaced;
  // Refusing comes after the copying, so a test can still see what was announced, and the feeder
  // is not moved.
  if (self->options->refuse_frames) return 0;
  self->feeder->SeekTo(data_position);
  return 1;
}

void TakeRow(void* client, int32_t row, const uint8_t* data) {
  auto* self = static_cast<Client*>(client);
  GifFrameDecoded& frame = *self->frame;
  frame.row_order.push_back(row);
  // The row number is recorded first, so the order stays complete even when the pixels are
  // dropped.
  if (!self->options->keep_rows) return;
  frame.rows[row] = Bytes(data, data + (frame.rect.right - frame.rect.left));
}

}  // namespace

GifDecoded DecodeGif(const Bytes& file, const GifDecodeOptions& options) {
  GifDecoded decoded;
  GifModule module;
  module.position_callback = WindowPosition;
  module.palette_callback = options.keep_palettes ? KeepPalette : nullptr;
  module.frame_callback = StartFrame;
  module.row_callback = TakeRow;
  PieceFeeder feeder(file, options.piece);
  Client client{&feeder, &options, {}};
  GifDecoder* context = module.Start(&client);
  auto feed = [&](const uint8_t* data, uint32_t size) { module.Input(context, data, size); };
  auto unused = [&](const uint8_t** data) { return module.GetAvailInput(context, data); };

  GifModule::ScreenInfo screen = {};
  decoded.header_result =
      feeder.Drive([&] { return module.ReadHeader(context, &screen); }, feed, unused);
  if (decoded.header_result == 1) {
    decoded.width = screen.width;
    decoded.height = screen.height;
    if (screen.palette) {
      decoded.global_palette.assign(screen.palette, screen.palette + 3 * screen.palette_count);
    }
    decoded.background_index = screen.background_index;
    decoded.info_result = feeder.Drive(
        [&] { return module.LoadFrameInfo(context, &decoded.frame_count); }, feed, unused);
  }
  // Taken before any frame is loaded, so that a frame's error cannot be mistaken for one of the
  // header or walk.
  decoded.error = module.GetLastError();
  if (decoded.info_result == 1) {
    // Sized once before the loop, which keeps the pointer stored in the client valid while a frame
    // decodes.
    decoded.frames.resize(size_t(decoded.frame_count));
    for (int32_t i = 0; i < decoded.frame_count; i++) {
      GifFrameDecoded& frame = decoded.frames[size_t(i)];
      client.frame = &frame;
      frame.result = feeder.Drive([&] { return module.LoadFrame(context, i); }, feed, unused);
      if (frame.result != 1) frame.error = module.GetLastError();
    }
  }
  module.Finish(context);
  return decoded;
}

}  // namespace kqtest
