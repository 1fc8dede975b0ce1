/*
 * Produces a stream's bytes by reading, decrypting and decoding, leaving out the steps that do not
 * apply. owns_data_ records whether the result is the accessor's own block or one borrowed from
 * the stream, which is valid only while the stream keeps it. LoadAllData discards the previous
 * result first, so a pointer from GetData may dangle after the next load.
 */
#include "pdf/core/pdf_stream_accessor.h"

#include <cstring>

#include "base/binary_buf.h"
#include "pdf/core/pdf_crypto_handler.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/core/stream_filters.h"

namespace {

// A block from MemAlloc, freed unless handed on.
class OwnedBlock {
 public:
  OwnedBlock() = default;
  explicit OwnedBlock(uint8_t* data) : data_(data) {}
  ~OwnedBlock() { MemFree(data_); }
  OwnedBlock(const OwnedBlock&) = delete;
  OwnedBlock& operator=(const OwnedBlock&) = delete;

  uint8_t* get() const { return data_; }
  // The held block is freed first, so it must not be passed in again.
  void Reset(uint8_t* data) {
    MemFree(data_);
    data_ = data;
  }
  uint8_t* Detach() {
    uint8_t* data = data_;
    data_ = nullptr;
    return data;
  }

 private:
  uint8_t* data_ = nullptr;
};

}  // namespace

PdfStreamAccessor::~PdfStreamAccessor() {
  if (owns_data_) MemFree(const_cast<uint8_t*>(data_));
}

void PdfStreamAccessor::SetResult(const uint8_t* data, uint32_t size, bool owned) {
  data_ = data;
  size_ = data ? size : 0;
  owns_data_ = owned && data;
}

void PdfStreamAccessor::LoadAllData(const PdfStream* stream, bool raw, uint32_t estimated_size,
                                    bool stop_at_image_filter) {
  if (owns_data_) MemFree(const_cast<uint8_t*>(data_));
  SetResult(nullptr, 0, false);
  image_decoder_.Empty();
  image_params_ = nullptr;
  stream_ = stream;
  if (!stream || stream->type() != kPdfStream) return;
  const PdfDictionary* dict = stream->GetDict();
  const bool decode = !raw && dict && dict->KeyExist("Filter");
  // Memory data that needs no decoding is lent without a copy.
  if (stream->IsMemoryBased() && !decode) {
    SetResult(stream->GetInMemoryData(), stream->GetRawSize(), false);
    return;
  }
  const uint32_t size = stream->GetRawSize();
  if (size == 0) return;

  // The current bytes: the stream's own block, or what was read and
  // decrypted from the file.
  const uint8_t* current = stream->GetInMemoryData();
  uint32_t current_size = size;
  OwnedBlock read_block;
  // Only bytes read from the file are decrypted; an in-memory block is used as it stands.
  if (!current) {
    read_block.Reset(static_cast<uint8_t*>(MemAlloc(size)));
    if (!read_block.get() || !stream->ReadRawData(0, read_block.get(), size)) return;
    current = read_block.get();
    if (PdfCryptoHandler* crypto = stream->GetCryptoHandler()) {
      BinaryBuf decrypted;
      crypto->DecryptData(stream->GetObjNum(), static_cast<uint32_t>(stream->GetGeneration()),
                          current, size, decrypted);
      // The size is read before the buffer is detached, and it replaces the raw size because
      // decryption can change the length. Reset frees the encrypted bytes only now that
      // DecryptData is done with them.
      current_size = static_cast<uint32_t>(decrypted.GetSize());
      read_block.Reset(decrypted.DetachBuffer());
      current = read_block.get();
    }
  }
  // In-memory data without decoding has already returned, so read_block holds the bytes here and
  // can give them up.
  if (!decode) {
    SetResult(read_block.Detach(), current_size, true);
    return;
  }

  uint8_t* decoded = nullptr;
  uint32_t decoded_size = 0;
  if (!DecodeStreamData(current, current_size, dict, &decoded, &decoded_size, &image_decoder_,
                        &image_params_, estimated_size, stop_at_image_filter)) {
    return;
  }
  // Detach also tells where the bytes came from: non-null means read_block held them and the
  // accessor now owns them, null means they are still the stream's block.
  if (decoded == current) {
    // No filter was applied: the current bytes are the result.
    SetResult(current, current_size, read_block.Detach() != nullptr);
  } else {
    SetResult(decoded, decoded_size, true);
  }
}

uint8_t* PdfStreamAccessor::DetachData() {
  if (!data_) return nullptr;
  uint8_t* data = const_cast<uint8_t*>(data_);
  // An owned block leaves the accessor empty, so a second call gives null. Borrowed data stays in
  // place and each call makes a new copy, null if allocation fails.
  if (owns_data_) {
    data_ = nullptr;
    size_ = 0;
    owns_data_ = false;
    return data;
  }
  auto* copy = static_cast<uint8_t*>(MemAlloc(size_));
  if (copy) std::memcpy(copy, data, size_);
  return copy;
}
