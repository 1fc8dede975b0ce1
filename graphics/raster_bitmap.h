// The engine's in-memory bitmaps: a row source, the owning bitmap with its
// format codes, pitch rule and palette, conversions between formats and the
// bridges to device-independent bitmaps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/geometry.h"
#include "base/memory_manager.h"
#include "platform/gdi/bitmap_info.h"

// Format code: flags × 256 + bits per pixel (1, 8, 24 or 32). Pixels are
// stored blue first (B, G, R[, A]).
constexpr int kFormatBilevel = 1;
constexpr int kFormat8 = 8;      // indexed or grey
constexpr int kFormat24 = 24;    // B, G, R
constexpr int kFormat32 = 32;    // B, G, R, x or A
constexpr int kFormatMask8 = 0x108;   // 8-bit mask or alpha
constexpr int kFormatMask1 = 0x101;   // 1-bit mask
constexpr int kFormatArgb32 = 0x220;  // 32-bit with alpha, as decoded TIFF frames are

inline int FormatBitsPerPixel(int format) { return format & 0xFF; }
inline int FormatFlags(int format) { return (format >> 8) & 0xFF; }

// Bytes per row padded to 32 bits, or -1 when the row passes the buffer limit.
int64_t DefaultPitch(int bits_per_pixel, int width);

// An ARGB value split into its channels.
struct ArgbChannels {
  uint8_t alpha, red, green, blue;
};
ArgbChannels ArgbDecode(uint32_t value);

// Source of pixel rows. Without a palette, a bitmap has the default palette:
// black and white at 1 bit per pixel, the grey ramp otherwise.
class RasterSource : public ManagedObject {
 public:
  RasterSource() = default;
  virtual ~RasterSource();
  RasterSource(const RasterSource&) = delete;
  RasterSource& operator=(const RasterSource&) = delete;

  virtual uint8_t* BufferPointer() const { return nullptr; }
  virtual uint8_t* RowPointer(int line) const = 0;
  // Nothing to skip for an in-memory source.
  virtual int SkipToRow(int line) { return 0; }
  // Writes row `line` scaled to `dest_width` pixels of the same format into
  // `dest` (nearest neighbour).
  virtual void ResampleRow(uint8_t* dest, int line, int dest_width) const = 0;

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetBitsPerPixel() const { return bits_per_pixel_; }
  int GetFlags() const { return flags_; }
  int GetFormat() const { return flags_ * 256 + bits_per_pixel_; }
  int GetPitch() const { return pitch_; }
  // Null for the default palette; else 2 entries at 1 bit per pixel, 256 at 8.
  const uint32_t* GetPalette() const { return palette_; }
  // Entries of the palette, concrete or default: 2, 256, or 0 above 8 bits.
  int GetPaletteSize() const;

  // Opaque black for an index outside the palette.
  uint32_t GetPaletteArgb(int index) const;
  // Makes the default palette concrete first; an index outside it does nothing.
  void SetPaletteEntry(int index, uint32_t argb);
  // Adopts a palette block from MemAlloc (or null for the default palette).
  void TakePalette(uint32_t* palette);

 protected:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bits_per_pixel_ = 0;
  int32_t flags_ = 0;
  int32_t pitch_ = 0;
  uint32_t* palette_ = nullptr;
};

class RasterBitmap : public RasterSource {
 public:
  RasterBitmap() = default;
  ~RasterBitmap() override;

  // Sets size and format and gives the bitmap its pixel rows: `external`
  // (kept by the caller, never freed here) or a new buffer with 4 spare bytes
  // after the last row. A pitch of 0 takes the padded default. Returns the
  // buffer; null when the size is 0 or passes the buffer limit, and the
  // bitmap is then left as it was.
  uint8_t* Allocate(int width, int height, int format, uint8_t* external = nullptr,
                    int pitch = 0);
  // As Allocate with a new buffer of the default pitch, for rows that the
  // caller fills whole before anything reads them (a decoder's output): only
  // the bits past each row's last pixel and the spare bytes are cleared, so
  // a large frame is not written twice.
  uint8_t* AllocateUncleared(int width, int height, int format);

  // Converts the pixels in place. False for a pair that ConvertRows does not
  // support or a buffer above the limit; the bitmap is then unchanged.
  bool ChangeFormat(int format);

  uint8_t* BufferPointer() const override { return buffer_; }
  uint8_t* RowPointer(int line) const override {
    return buffer_ + static_cast<ptrdiff_t>(pitch_) * line;
  }
  void ResampleRow(uint8_t* dest, int line, int dest_width) const override;

 private:
  enum class Rows { kCleared, kUncleared };
  uint8_t* AllocateRows(int width, int height, int format, uint8_t* external, int pitch, Rows rows);
  void ReleaseBuffer();

  uint8_t* buffer_ = nullptr;
  bool external_ = false;
};

// Whether ConvertRows turns `source_format` into `target_format`.
bool CanConvertRows(int target_format, int source_format);

// Converts `width` × `height` pixels of `source` from (left, top) into the
// target rows. A conversion to 8 bits quantises and hands out its 256-entry
// palette (MemAlloc) in `out_palette`; others leave it null. False for an
// unsupported pair, with the target untouched.
bool ConvertRows(int target_format, uint8_t* target, int target_pitch, int width, int height,
                 const RasterSource& source, int source_left, int source_top,
                 uint32_t** out_palette);

// 256-colour palette of a 24- or 32-bit bitmap from a histogram of 12-bit
// keys (4 high bits per channel), most frequent colour first.
class BitmapQuantizer {
 public:
  // 1: the keys' own colours; 2: the nearest of a 6 × 7 × 6 colour cube plus
  // four greys; 4: the nearest of the 256-step grey ramp.
  enum Mode { kKeyColors = 1, kColorCube = 2, kGreyRamp = 4 };

  static uint32_t KeyOf(uint8_t red, uint8_t green, uint8_t blue) {
    return (red >> 4) << 8 | (green >> 4) << 4 | blue >> 4;
  }

  // 1 when built; 0 for no source (or one that is not 24 or 32 bits).
  int BuildQuantizedPalette(const RasterSource* source, int mode);

  const uint32_t* GetPalette() const { return palette_; }
  // Palette index of a key that occurs in the source.
  uint8_t IndexOfKey(uint32_t key) const { return index_of_key_[key & 0xFFF]; }
  int GetDistinctKeyCount() const { return distinct_keys_; }

 private:
  uint32_t palette_[256] = {};
  uint8_t index_of_key_[4096] = {};
  int distinct_keys_ = 0;
};

// New 0x108 bitmap of the alpha bytes of a 32-bit bitmap inside `clip`
// (device orientation; null for the whole bitmap). Null when the bitmap is
// not 32-bit or the clipped area is empty.
RasterBitmap* ExtractAlphaMask(const RasterSource& bitmap, const IntRect* clip);

// A top-down BITMAPINFO for the bitmap in one MemAlloc block (free it with
// MemFree): the header and, at 1 and 8 bits, its 2 or 256 colours. Its size
// goes to `size` when given.
BITMAPINFO* MakeBitmapInfo(const RasterSource& bitmap, size_t* size = nullptr);

// New bitmap from a BITMAPINFO and its packed rows (pitch by the padding
// rule, bottom-up when the height is positive), or null for a depth other
// than 1, 8, 24 or 32 or a size above the limit.
RasterBitmap* BitmapFromInfo(const BITMAPINFO* info, const uint8_t* bits);
