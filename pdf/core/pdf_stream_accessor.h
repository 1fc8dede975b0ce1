// Delivers a stream's data: read from the file when it stays there,
// decrypted, and decoded through the filter chain up to an image filter.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/memory_manager.h"

class PdfDictionary;
class PdfStream;

class PdfStreamAccessor : public ManagedObject {
 public:
  PdfStreamAccessor() = default;
  ~PdfStreamAccessor();
  PdfStreamAccessor(const PdfStreamAccessor&) = delete;
  PdfStreamAccessor& operator=(const PdfStreamAccessor&) = delete;

  // Loads the data of `stream` (a null or non-stream object gives none).
  // `raw` skips the filter chain (the data is still decrypted). With
  // `stop_at_image_filter` a last FlateDecode is left for the image code
  // too. `estimated_size` sizes the last decoder's output. A failed read or
  // a failing filter leaves no data.
  void LoadAllData(const PdfStream* stream, bool raw, uint32_t estimated_size,
                   bool stop_at_image_filter);

  const uint8_t* GetData() const { return data_; }
  uint32_t GetSize() const { return size_; }
  const PdfStream* GetStream() const { return stream_; }
  // The image filter the chain stopped at, with its parameters (owned by the
  // stream's dictionary); empty and null when every filter was applied.
  const ByteString& GetImageDecoder() const { return image_decoder_; }
  PdfDictionary* GetImageParams() const { return image_params_; }

  // Hands the data to the caller (to free with MemFree): the block itself
  // when the accessor owns it, else a copy; null when there is none.
  uint8_t* DetachData();

 private:
  void SetResult(const uint8_t* data, uint32_t size, bool owned);

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  bool owns_data_ = false;
  ByteString image_decoder_;
  PdfDictionary* image_params_ = nullptr;
  const PdfStream* stream_ = nullptr;
};
