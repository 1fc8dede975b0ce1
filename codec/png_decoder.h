// Random-access PNG decoding over libpng: rows by (pass, line) in any order,
// or the whole image, with a set of output transforms.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/memory_manager.h"
#include "codec/codec_failure.h"
#include "codec/png_gamma.h"

// A background colour in the file's terms: a palette index, RGB or grey
// samples at the file's depth.
struct PngBackground {
  uint8_t index;
  uint16_t red, green, blue, gray;
};

class PngDecoder : public ManagedObject {
 public:
  // Null with the reason in `error_text` (the module's last-error text,
  // which the decoder keeps using) when the data is no PNG or libpng fails.
  // `data` is not copied and must outlive the decoder.
  static PngDecoder* FromMemory(char (&error_text)[kErrorTextSize], const uint8_t* data,
                                uint32_t size);
  static PngDecoder* FromFile(char (&error_text)[kErrorTextSize], const char* path);

  virtual ~PngDecoder();
  PngDecoder(const PngDecoder&) = delete;
  PngDecoder& operator=(const PngDecoder&) = delete;

  // Each setter takes effect when the decoder next starts over, for example
  // through ApplyTransforms.
  virtual void SetStrip16() { transforms_ |= kStrip16; }
  virtual void SetStripAlpha() { transforms_ |= kStripAlpha; }
  virtual void SetExpandGray124() { transforms_ |= kExpandGray; }
  virtual void SetExpand() { transforms_ |= kExpand; }
  virtual void SetPaletteToRgb() { transforms_ |= kPaletteToRgb; }
  virtual void SetBgr() { transforms_ |= kBgr; }
  virtual void SetSwapAlpha() { transforms_ |= kSwapAlpha; }
  virtual void SetSwap16() { transforms_ |= kSwap16; }
  virtual void SetTrnsToAlpha() { transforms_ |= kTrnsToAlpha; }
  // `position` 0 puts the filler before the colour, 1 after it.
  virtual void SetFiller(uint32_t value, int position);
  virtual void SetBackground(const PngBackground& background);
  // The display's gamma; 2.2 unless set, so that sRGB and unlabelled files
  // decode unchanged.
  virtual void SetGamma(double screen_gamma) { screen_gamma_ = screen_gamma; }
  // Starts over with the transforms set so far: 1, or 0 on error.
  virtual int ApplyTransforms();

  // Reads row `line` of interlace pass `pass` into `buffer` (GetRowBytes()
  // bytes): 1, or 0 with the reason in the error text. Going back restarts
  // the decoder from the top.
  virtual int GetRow(int pass, int line, uint8_t* buffer);
  // The whole image, height × row bytes, owned by the decoder; null on error.
  virtual uint8_t* ReadImage();

  int GetWidth() const { return int(width_); }
  int GetHeight() const { return int(height_); }
  int GetBitDepth() const { return bit_depth_; }
  int GetColorType() const { return color_type_; }
  int GetChannels() const { return channels_; }
  int GetPasses() const { return passes_; }
  uint32_t GetRowBytes() const { return row_bytes_; }

 private:
  enum Transform : uint32_t {
    kStrip16 = 1 << 0,
    kStripAlpha = 1 << 1,
    kExpandGray = 1 << 2,
    kExpand = 1 << 3,
    kPaletteToRgb = 1 << 4,
    kBgr = 1 << 5,
    kSwapAlpha = 1 << 6,
    kSwap16 = 1 << 7,
    kTrnsToAlpha = 1 << 8,
    kFiller = 1 << 9,
    kBackground = 1 << 10,
  };

  explicit PngDecoder(char (&error_text)[kErrorTextSize]) : error_text_(error_text) {}

  bool CheckSignature(const uint8_t* bytes);
  // Opens libpng on the data behind the signature and applies the
  // transforms; false with the error text set.
  bool Start();
  bool ReadInfo();
  void ApplyTransformFlags();
  void Close();
  bool ReadRowsUpTo(int64_t wanted, uint8_t* buffer);
  bool ReadAllRows(uint8_t** rows);
  void Fail(const char* message) { CopyErrorText(error_text_, message); }

  static void ReadFromMemory(png_struct_def* png, unsigned char* out, size_t size);
  static void ReadFromFile(png_struct_def* png, unsigned char* out, size_t size);

  char (&error_text_)[kErrorTextSize];
  png_struct_def* png_ = nullptr;
  png_info_def* info_ = nullptr;
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  FILE* file_ = nullptr;

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int bit_depth_ = 0;
  int color_type_ = 0;
  int channels_ = 0;
  int passes_ = 1;
  uint32_t row_bytes_ = 0;
  int64_t rows_read_ = -1;  // pass × height + line of the next row; -1: start over first
  uint8_t* image_ = nullptr;

  uint32_t transforms_ = 0;
  double screen_gamma_ = kDefaultScreenGamma;
  uint32_t filler_value_ = 0;
  int filler_position_ = 0;
  PngBackground background_ = {};
};
