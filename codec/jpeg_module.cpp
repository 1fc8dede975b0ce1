/*
 * Forwards the module's entries to the decoder, the encoder and the context functions, except for
 * LoadInfo, which runs libjpeg over the header itself. An incremental caller goes through Start,
 * Input, ReadHeader, StartScanline, ReadScanline and Finish, giving another block with Input
 * whenever an entry needs more. Since Input replaces the current block, GetAvailInput tells which
 * of its bytes have to be handed in again.
 */
#include "codec/jpeg_module.h"

#include <cstring>

#include "codec/jpeg_context.h"
#include "codec/jpeg_decoder.h"
#include "codec/jpeg_encoder.h"
#include "codec/jpeg_library.h"

namespace {

struct HeaderInfo {
  int width;
  int height;
  int n_comps;
  int bpc;
  int color_transform;
};

// Everything that may jump back, with nothing that needs destruction.
bool ReadHeaderInfo(jpeg_decompress_struct* info, JpegErrorManager* errors, JpegDataSource* source,
                    HeaderInfo* header) {
  // Set before jpeg_create_decompress, which can itself fail. LoadInfo has zeroed `info`, so
  // destroying it that early finds nothing to free.
  if (setjmp(errors->jump)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  jpeg_create_decompress(info);
  // Creation clears the structure apart from `err` and `client_data`, so the source is attached
  // after it.
  info->src = &source->manager;
  // TRUE makes data that holds tables but no image an error, which jumps back above.
  const bool read = jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
  if (read) {
    header->width = int(info->image_width);
    header->height = int(info->image_height);
    header->n_comps = info->num_components;
    header->bpc = info->data_precision;
    header->color_transform =
        info->jpeg_color_space == JCS_YCbCr || info->jpeg_color_space == JCS_YCCK;
  }
  jpeg_destroy_decompress(info);
  return read;
}

}  // namespace

ScanlineDecoder* JpegModule::CreateDecoder(const uint8_t* src, uint32_t size, int width, int height,
                                           int n_comps, int color_transform) {
  return JpegDecoder::Create(src, size, width, height, n_comps, color_transform);
}

int JpegModule::LoadInfo(const uint8_t* src, uint32_t size, int* width, int* height, int* n_comps,
                         int* bpc, int* color_transform) {
  if (!src) return 0;
  size_t data_size = size;
  SkipToStartOfImage(&src, &data_size);
  jpeg_decompress_struct info;
  std::memset(&info, 0, sizeof info);
  JpegErrorManager errors;
  info.err = InitJpegErrors(&errors);
  JpegDataSource source;
  InitJpegDataSource(&source, src, data_size);
  HeaderInfo header = {};
  // The outputs are written only on success; a failure leaves the caller's variables untouched.
  if (!ReadHeaderInfo(&info, &errors, &source, &header)) return 0;
  *width = header.width;
  *height = header.height;
  *n_comps = header.n_comps;
  *bpc = header.bpc;
  *color_transform = header.color_transform;
  return 1;
}

int JpegModule::Encode(const RasterBitmap* bitmap, uint8_t** out, uint32_t* out_size, int quality) {
  return EncodeJpeg(bitmap, out, out_size, quality);
}

JpegContext* JpegModule::Start() { return StartJpegContext(); }

void JpegModule::Finish(JpegContext* context) {
  if (context) FinishJpegContext(context);
}

void JpegModule::Input(JpegContext* context, const uint8_t* data, uint32_t size) {
  // A skip still owed from earlier blocks is taken off the front of this one first.
  GiveJpegBlock(&context->source, data, size);
}

int JpegModule::ReadHeader(JpegContext* context, int* width, int* height, int* n_comps) {
  return ReadJpegContextHeader(context, width, height, n_comps);
}

bool JpegModule::StartScanline(JpegContext* context, int scale_denom) {
  return StartJpegContextScanlines(context, scale_denom);
}

bool JpegModule::ReadScanline(JpegContext* context, uint8_t* buffer) {
  return ReadJpegContextScanline(context, buffer);
}

uint32_t JpegModule::GetAvailInput(JpegContext* context, const uint8_t** data) {
  const jpeg_source_mgr& source = context->source.manager;
  if (data) *data = source.bytes_in_buffer ? source.next_input_byte : nullptr;
  return uint32_t(source.bytes_in_buffer);
}
