/*
 * Turns a RasterBitmap into a PNG through libpng, writing either to memory or to a file. Both
 * entry points open their sink and pass it with matching write callbacks to Encode, which picks
 * the layout, copies the palette and owns the libpng structures. WriteImage then does the libpng
 * calls that may fail. An error in libpng or in a write callback jumps back into WriteImage, so
 * the cleanup in Encode runs on success and failure alike.
 */
#include "codec/png_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "base/codec_limits.h"
#include "codec/growable_output.h"
#include "codec/png_structs.h"
#include "graphics/raster_bitmap.h"

namespace {

// Encode compares the height as unsigned, so a negative one is refused too: -1 becomes 0xFFFFFFFF.
constexpr uint32_t kMaxRows = 0x3FFFFFFF;
constexpr char kNoMemory[] = "Not Enough Memory";

// The output grows up to the codec limit.
void WriteToMemory(png_structp png, png_bytep data, size_t length) {
  auto* output = static_cast<GrowableOutput*>(png_get_io_ptr(png));
  // Subtracting from the limit, not adding to the size, keeps a huge length from wrapping past the
  // check. PngFail does not return, so the copy below runs only once the room is reserved.
  if (length > kMaxCodecBufferSize - output->size()) PngFail(png, "Write Error, Not Enough Buffer");
  if (!output->Reserve(length)) PngFail(png, kNoMemory);
  std::memcpy(output->End(), data, length);
  output->Commit(length);
}

void WriteToFile(png_structp png, png_bytep data, size_t length) {
  if (std::fwrite(data, 1, length, static_cast<FILE*>(png_get_io_ptr(png))) != length) {
    PngFail(png, "Write Error");
  }
}

void FlushFile(png_structp png) {
  if (std::fflush(static_cast<FILE*>(png_get_io_ptr(png))) != 0) PngFail(png, "Flush Error");
}

// How a bitmap format maps to PNG; strip_fourth_byte marks pixels of four bytes of which only
// three are written.
struct Layout {
  int color_type;
  int bit_depth;
  bool strip_fourth_byte;
};

bool LayoutOf(int format, Layout* layout) {
  switch (format) {
    case kFormatBilevel: *layout = {PNG_COLOR_TYPE_PALETTE, 1, false}; return true;
    case kFormat8: *layout = {PNG_COLOR_TYPE_PALETTE, 8, false}; return true;
    case kFormat24: *layout = {PNG_COLOR_TYPE_RGB, 8, false}; return true;
    case kFormat32: *layout = {PNG_COLOR_TYPE_RGB, 8, true}; return true;
    case kFormatArgb32: *layout = {PNG_COLOR_TYPE_RGB_ALPHA, 8, false}; return true;
    default: return false;
  }
}

// The jump point's frame holds nothing with a destructor.
bool WriteImage(png_structp png, png_infop info, const RasterBitmap& bitmap, const Layout& layout,
                const png_color* palette, int palette_size, bool interlaced) {
  // Errors from the calls below land here. Returning false leads back to Encode, whose frame still
  // holds the structures and the palette to free.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, uint32_t(bitmap.GetWidth()), uint32_t(bitmap.GetHeight()),
               layout.bit_depth, layout.color_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, palette_size);
  png_write_info(png, info);
  // Rows hold B, G, R (and a fourth byte).
  if (layout.color_type != PNG_COLOR_TYPE_PALETTE) png_set_bgr(png);
  // On writing, a filler means that libpng skips the fourth byte of each pixel. It must follow
  // png_write_info, which records the colour type and channel count that this call adjusts.
  if (layout.strip_fourth_byte) png_set_filler(png, 0, PNG_FILLER_AFTER);
  // Gives 7 passes for Adam7 and 1 otherwise. Each pass is handed every full row, and libpng picks
  // out the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; pass++) {
    for (int line = 0; line < bitmap.GetHeight(); line++) {
      png_write_row(png, bitmap.RowPointer(line));
    }
  }
  png_write_end(png, info);
  return true;
}

// Checks the bitmap, builds its palette and runs libpng over `sink`.
int Encode(char (&error_text)[kErrorTextSize], const RasterBitmap& bitmap, bool interlaced,
           void* sink, png_rw_ptr write, png_flush_ptr flush) {
  Layout layout;
  if (!LayoutOf(bitmap.GetFormat(), &layout)) {
    CopyErrorText(error_text, "Source DIB Format Error");
    return 0;
  }
  if (uint32_t(bitmap.GetHeight()) > kMaxRows) {
    CopyErrorText(error_text, "Image Too Large");
    return 0;
  }
  // Without a palette of its own the bitmap's default one is written.
  const int palette_size = layout.color_type == PNG_COLOR_TYPE_PALETTE ? bitmap.GetPaletteSize() : 0;
  // Stays null for RGB and RGBA, and WriteImage then writes no palette.
  png_color* palette = nullptr;
  if (palette_size) {
    palette = static_cast<png_color*>(MemAllocEx(sizeof(png_color) * palette_size, kMemMayFail));
    if (!palette) {
      CopyErrorText(error_text, kNoMemory);
      return 0;
    }
    for (int i = 0; i < palette_size; i++) {
      const ArgbChannels entry = ArgbDecode(bitmap.GetPaletteArgb(i));
      palette[i] = {entry.red, entry.green, entry.blue};
    }
  }
  png_structp png = CreatePngWriteStruct(&error_text);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (!info) {
    CopyErrorText(error_text, kNoMemory);
  } else {
    png_set_write_fn(png, sink, write, flush);
    written = WriteImage(png, info, bitmap, layout, palette, palette_size, interlaced);
  }
  // The info structure may be missing when its creation failed, but the write structure must still
  // be destroyed.
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  MemFree(palette);
  return written ? 1 : 0;
}

}  // namespace

int EncodePngToMemory(char (&error_text)[kErrorTextSize], const RasterBitmap& bitmap,
                      uint8_t** out, uint32_t* out_size, bool interlaced) {
  *out = nullptr;
  *out_size = 0;
  GrowableOutput output;
  if (!Encode(error_text, bitmap, interlaced, &output, WriteToMemory, nullptr)) return 0;
  *out = output.Detach(out_size);
  return 1;
}

int EncodePngToFile(char (&error_text)[kErrorTextSize], const RasterBitmap& bitmap,
                    const char* path, bool interlaced) {
  FILE* file = std::fopen(path, "wb");
  if (!file) {
    CopyErrorText(error_text, "Create File Write Error");
    return 0;
  }
  int result = Encode(error_text, bitmap, interlaced, file, WriteToFile, FlushFile);
  // Closing flushes buffered data, so a write error may show up only here. The close comes first
  // in the condition so that it happens after a failed encode too, whose own error text is then
  // kept.
  if (std::fclose(file) != 0 && result) {
    CopyErrorText(error_text, "Write Error");
    result = 0;
  }
  // Runs after the close, because some platforms refuse to delete an open file.
  if (!result) std::remove(path);
  return result;
}
