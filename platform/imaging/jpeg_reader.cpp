// JPEG through libjpeg: greys become 8-bit indexed over a grey ramp, colour
// 24-bit, and CMYK is turned into RGB as R = (255 - C)(255 - K) / 255 and
// alike (files with an APP14 marker store inverted inks).
#include <cstddef>
#include <cstdio>
#include <csetjmp>

#include <jpeglib.h>

#include "platform/imaging/image_layout.h"

namespace kq {
namespace {

struct JpegErrors {
  jpeg_error_mgr manager;
  jmp_buf failure;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegErrors*>(info->err)->failure, 1);
}

void OnJpegMessage(j_common_ptr, int) {}

struct JpegSource {
  jpeg_source_mgr manager;
  ImageInput* input;
  JOCTET buffer[65536];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The next block of the file; false at its end.
bool ReadMore(JpegSource* source) {
  const size_t read = source->input->Read(source->buffer, sizeof source->buffer);
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = read;
  return read > 0;
}

// Past the file's end an end-of-image marker is read, as libjpeg's own file
// source does: a file cut off before its end is read to its last byte, the
// rows decoded from it are kept and libjpeg fills in the rest.
boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  if (!ReadMore(source)) {
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    source->manager.bytes_in_buffer = 2;
  }
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  while (count > static_cast<long>(source->manager.bytes_in_buffer)) {
    count -= static_cast<long>(source->manager.bytes_in_buffer);
    if (!ReadMore(source)) return;  // the next read gives the marker
  }
  if (count > 0) {
    source->manager.next_input_byte += count;
    source->manager.bytes_in_buffer -= static_cast<size_t>(count);
  }
}

uint8_t InkToLight(int ink, int black) { return static_cast<uint8_t>((255 - ink) * (255 - black) / 255); }

void CmykRowToBgr(const JSAMPLE* cmyk, uint32_t width, bool inverted, uint8_t* bgr) {
  for (uint32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const int c = inverted ? 255 - cmyk[0] : cmyk[0];
    const int m = inverted ? 255 - cmyk[1] : cmyk[1];
    const int y = inverted ? 255 - cmyk[2] : cmyk[2];
    const int k = inverted ? 255 - cmyk[3] : cmyk[3];
    bgr[0] = InkToLight(y, k);
    bgr[1] = InkToLight(m, k);
    bgr[2] = InkToLight(c, k);
  }
}

// Everything that may jump back lives here, with no objects that need
// destruction between setjmp and longjmp.
GpStatus Decode(jpeg_decompress_struct* info, JpegErrors* errors, ImageLayout* found,
                const ImageLayout& expected, const PixelRows* rows) {
  if (setjmp(errors->failure)) return GpStatus::InvalidParameter;
  jpeg_read_header(info, TRUE);
  const GpStatus size_status = CheckImageSize(info->image_width, info->image_height);
  if (size_status != GpStatus::Ok) return size_status;
  found->width = info->image_width;
  found->height = info->image_height;
  const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  if (info->num_components == 1) {
    info->out_color_space = JCS_GRAYSCALE;
    found->format = PixelFormat8bppIndexed;
    for (ARGB grey = 0; grey < 256; ++grey) found->palette.push_back(0xFF000000u | grey * 0x010101u);
  } else {
    info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    found->format = PixelFormat24bppRGB;
  }
  if (!rows) return GpStatus::Ok;
  if (!SameLayout(expected, *found)) return GpStatus::InvalidParameter;
  info->mem->max_memory_to_use = static_cast<long>(kMaxImageBytes);
  jpeg_start_decompress(info);
  JSAMPARRAY cmyk_row =
      cmyk ? (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                       info->output_width * 4, 1)
           : nullptr;
  while (info->output_scanline < info->output_height) {
    const uint32_t y = info->output_scanline;
    if (cmyk) {
      jpeg_read_scanlines(info, cmyk_row, 1);
      CmykRowToBgr(cmyk_row[0], info->output_width, info->saw_Adobe_marker, rows->Row(y));
    } else {
      JSAMPROW row = rows->Row(y);
      jpeg_read_scanlines(info, &row, 1);
    }
  }
  jpeg_finish_decompress(info);
  return GpStatus::Ok;
}

}  // namespace

GpStatus ReadJpegImage(ImageInput& input, ImageLayout* layout, const PixelRows* rows) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnJpegError;
  errors.manager.emit_message = OnJpegMessage;
  if (setjmp(errors.failure)) {
    jpeg_destroy_decompress(&info);
    return GpStatus::OutOfMemory;
  }
  jpeg_create_decompress(&info);
  auto* source = static_cast<JpegSource*>((*info.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegSource)));
  source->input = &input;
  source->manager.init_source = InitSource;
  source->manager.fill_input_buffer = FillInput;
  source->manager.skip_input_data = SkipInput;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = TermSource;
  source->manager.bytes_in_buffer = 0;
  source->manager.next_input_byte = nullptr;
  info.src = &source->manager;

  ImageLayout found;
  const GpStatus status = Decode(&info, &errors, &found, *layout, rows);
  jpeg_destroy_decompress(&info);
  if (status == GpStatus::Ok && !rows) *layout = std::move(found);
  return status;
}

}  // namespace kq
