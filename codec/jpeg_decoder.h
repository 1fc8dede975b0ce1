// Row-by-row decoder of DCTDecode data through libjpeg, with down-scaling
// by 1/2, 1/4 and 1/8 in libjpeg itself.
#pragma once

#include <cstdint>

#include "codec/jpeg_library.h"
#include "codec/scanline_decoder.h"

class JpegDecoder : public ScanlineDecoder {
 public:
  // Null when `src` is null, the header cannot be read, or the image has
  // fewer components than `n_comps` or is narrower than `width`. Anything
  // before the first FF D8 is left out. With `color_transform` 0 a
  // three-component image keeps its own colour space (no YCbCr to RGB).
  // `src` is not copied and must outlive the decoder.
  static JpegDecoder* Create(const uint8_t* src, uint32_t size, int width, int height, int n_comps,
                             int color_transform);
  ~JpegDecoder() override;

  // Source bytes consumed, counted from FF D8.
  int32_t GetSrcOffset() override;
  // Destroys the decoder; null is ignored.
  virtual void Release();

 protected:
  bool Rewind() override;
  const uint8_t* GetNextLine() override;
  // Sizes below 1 count as 1.
  void ApplyDownScale(int32_t dest_width, int32_t dest_height) override;

 private:
  enum class State { kNone, kHeaderRead, kStarted, kFailed };

  JpegDecoder(const uint8_t* data, size_t size, bool color_transform);
  // Creates the decompression object over the data and reads the header.
  bool OpenAndReadHeader();
  bool StartDecompress();
  bool ReadRow();
  void Close();
  void SetOutputSize();

  jpeg_decompress_struct info_;
  JpegErrorManager errors_;
  JpegDataSource source_;
  const uint8_t* data_;  // from FF D8 on; not owned
  size_t size_;
  bool color_transform_;
  State state_ = State::kNone;
  uint8_t* row_ = nullptr;  // Pitch bytes
};
