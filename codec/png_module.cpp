/*
 * Forwards the module's calls to the decoders and encoders, handing each the one error_text
 * buffer. GetLastError therefore shows the latest failure of whichever of them wrote last, and the
 * module must outlive the decoders that keep a reference to it.
 */
#include "codec/png_module.h"

#include "base/byte_string.h"
#include "codec/png_decoder.h"
#include "codec/png_encoder.h"
#include "codec/png_progressive.h"

PngDecoder* PngModule::CreateDecoderFromMemory(const uint8_t* data, uint32_t size) {
  return PngDecoder::FromMemory(error_text, data, size);
}

PngDecoder* PngModule::CreateDecoderFromStream(const ByteString& file_name) {
  return PngDecoder::FromFile(error_text, file_name.GetCStr());
}

int PngModule::EncodeToMemory(const RasterBitmap* bitmap, uint8_t** out, uint32_t* out_size,
                              int interlaced) {
  return EncodePngToMemory(error_text, *bitmap, out, out_size, interlaced != 0);
}

int PngModule::EncodeToStream(const RasterBitmap* bitmap, const ByteString& file_name,
                              int interlaced) {
  return EncodePngToFile(error_text, *bitmap, file_name.GetCStr(), interlaced != 0);
}

const char* PngModule::GetLastError() { return error_text; }

PngProgressiveDecoder* PngModule::Start(void* client) {
  // Checked once here because the decoder calls all three without testing them. This refusal
  // leaves the error text unchanged.
  if (!header_callback || !row_buffer_callback || !row_done_callback) return nullptr;
  return PngProgressiveDecoder::Create(*this, client);
}

// Ends a decode at any point, finished or not; the context is invalid afterwards.
void PngModule::Finish(PngProgressiveDecoder* context) { delete context; }

int PngModule::Input(PngProgressiveDecoder* context, const uint8_t* data, uint32_t size) {
  return context->Input(data, size);
}
