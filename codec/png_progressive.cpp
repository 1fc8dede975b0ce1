/*
 * Decodes a PNG as its bytes arrive. Input pushes each piece into libpng, which calls OnHeader
 * once the header is known and OnRow as rows complete, so both run inside Input. OnHeader settles
 * the output format with the caller and PrepareOutput sets the matching transforms before any row
 * is decoded. An error in any of them jumps back to Input, which marks the decoder as failed for
 * good.
 */
#include "codec/png_progressive.h"

#include <csetjmp>

#include "codec/png_gamma.h"
#include "codec/png_module.h"
#include "codec/png_structs.h"

namespace {
// The weights of red and green when colour turns to grey.
constexpr double kRedWeight = 0.299;
// Blue gets the remainder, 1 - 0.299 - 0.587 = 0.114.
constexpr double kGreenWeight = 0.587;
}  // namespace

PngProgressiveDecoder* PngProgressiveDecoder::Create(PngModule& module, void* client) {
  PngProgressiveDecoder* decoder = new PngProgressiveDecoder(module, client);
  if (decoder) {
    decoder->png_ = CreatePngReadStruct(&module.error_text);
    if (decoder->png_) decoder->info_ = png_create_info_struct(decoder->png_);
  }
  if (!decoder || !decoder->info_) {
    delete decoder;
    CopyErrorText(module.error_text, "Not Enough Memory");
    return nullptr;
  }
  png_set_progressive_read_fn(decoder->png_, decoder, OnHeader, OnRow, nullptr);
  return decoder;
}

PngProgressiveDecoder::~PngProgressiveDecoder() {
  // Also clears up after a Create that got only part of the way, when either pointer may be null.
  if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
}

int PngProgressiveDecoder::Input(const uint8_t* data, uint32_t size) {
  if (failed_) return 0;
  // The jump point must be set on every call, since the previous one died with the frame of the
  // Input that set it. After a jump libpng's state cannot be resumed, hence failed_.
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return 0;
  }
  png_process_data(png_, info_, const_cast<uint8_t*>(data), size);
  return 1;
}

void PngProgressiveDecoder::OnHeader(png_struct_def* png, png_info_def* info) {
  auto* self = static_cast<PngProgressiveDecoder*>(png_get_progressive_ptr(png));
  const int color_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  // Brings every file to the 8 bits announced to the callback: 16-bit samples lose their low byte,
  // and 1-, 2- and 4-bit grey is scaled up, so a 1-bit 1 becomes 255. Small palette indices are
  // dealt with by the palette expansion below.
  if (bit_depth > 8) {
    png_set_strip_16(png);
  } else if (!(color_type & PNG_COLOR_MASK_COLOR) && bit_depth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  const int passes = png_set_interlace_handling(png);
  int32_t wanted = color_type;
  double screen_gamma = kDefaultScreenGamma;
  const PngModule& module = self->module_;
  if (!module.header_callback(self->client_, int32_t(png_get_image_width(png, info)),
                              int32_t(png_get_image_height(png, info)), 8, passes, &wanted,
                              &screen_gamma)) {
    PngFail(png, "Read Header Callback Error");
  }
  // Must follow the callback, which may change screen_gamma. With both defaults the product is 2.2
  // × 0.45455, about 1, and libpng leaves the samples alone.
  png_set_gamma(png, screen_gamma, FileGamma(png, info));
  self->PrepareOutput(color_type, wanted);
  // Fixes the row format, so all transforms have to be set before it.
  png_start_read_image(png);
}

void PngProgressiveDecoder::PrepareOutput(int file_color_type, int wanted_color_type) {
  // A palette type (3) has the colour bit set, so it counts as colour here.
  const bool file_color = file_color_type & PNG_COLOR_MASK_COLOR;
  switch (wanted_color_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      if (file_color) png_set_rgb_to_gray(png_, PNG_ERROR_ACTION_NONE, kRedWeight, kGreenWeight);
      break;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      if (!file_color) png_set_gray_to_rgb(png_);
      png_set_bgr(png_);
      break;
    case PNG_COLOR_TYPE_PALETTE:
      // Delivered as the palette's colours.
      if (file_color_type != PNG_COLOR_TYPE_PALETTE) PngFail(png_, "Not Support Output Palette Now");
      png_set_bgr(png_);
      break;
    default:
      PngFail(png_, "Read Header Callback Error");
  }
  // A palette's transparency entries become alpha as the palette expands.
  const bool file_alpha = (file_color_type & PNG_COLOR_MASK_ALPHA) ||
                          (file_color_type == PNG_COLOR_TYPE_PALETTE &&
                           png_get_valid(png_, info_, PNG_INFO_tRNS));
  // Type 3 has no alpha bit, so palette output drops alpha as well.
  if (!(wanted_color_type & PNG_COLOR_MASK_ALPHA)) {
    if (file_alpha) png_set_strip_alpha(png_);
  } else if (!file_alpha) {
    // The caller expects an alpha byte that the file lacks; 0xFF makes each pixel opaque, as in B,
    // G, R, 255.
    png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
  }
}

// Interlaced passes are combined into the caller's row; a row that a pass
// leaves as it was comes as null and is not handed on.
void PngProgressiveDecoder::OnRow(png_struct_def* png, unsigned char* new_row, uint32_t row,
                                  int pass) {
  if (!new_row) return;
  auto* self = static_cast<PngProgressiveDecoder*>(png_get_progressive_ptr(png));
  const PngModule& module = self->module_;
  uint8_t* buffer = module.row_buffer_callback(self->client_, int32_t(row));
  if (!buffer) PngFail(png, "Ask Scanline buffer Callback Error");
  // In an interlaced image this changes only the pixels the pass supplies, so the caller's buffer
  // must still hold what earlier passes put in that row.
  png_progressive_combine_row(png, buffer, new_row);
  module.row_done_callback(self->client_, int32_t(row), pass);
}
