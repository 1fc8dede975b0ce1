#include "pdf/core/aes_stream_decryption.h"

#include <algorithm>
#include <cstring>

#include "base/binary_buf.h"

AesStreamDecryption::AesStreamDecryption(const uint8_t* key, uint32_t key_length) {
  aes_.SetKey(kBlockSize, key, key_length);
}

void AesStreamDecryption::Feed(const uint8_t* data, uint32_t size, BinaryBuf& out) {
  if (size == 0) return;
  // A block held by the last call was not the last one after all.
  if (buffered_ == kBlockSize) {
    Emit(block_, kBlockSize, out);
    buffered_ = 0;
  }
  while (size > 0) {
    if (buffered_ == 0 && !iv_pending_ && size > kBlockSize) {
      // Whole blocks straight from the input, all but the last (whole or
      // partial) one, which goes through the buffer.
      const uint32_t run = (size - 1) / kBlockSize * kBlockSize;
      Emit(data, run, out);
      data += run;
      size -= run;
      continue;
    }
    const uint32_t count = std::min(kBlockSize - buffered_, size);
    std::memcpy(block_ + buffered_, data, count);
    buffered_ += count;
    data += count;
    size -= count;
    if (buffered_ < kBlockSize) return;
    if (iv_pending_) {
      aes_.SetIV(block_);
      iv_pending_ = false;
      buffered_ = 0;
    } else if (size > 0) {
      Emit(block_, kBlockSize, out);
      buffered_ = 0;
    }
  }
}

void AesStreamDecryption::Finish(BinaryBuf& out) {
  if (iv_pending_ || buffered_ != kBlockSize) return;
  aes_.DecryptCbc(block_, block_, kBlockSize);
  const uint32_t pad = block_[kBlockSize - 1];
  if (pad <= kBlockSize) out.AppendBlock(block_, static_cast<int32_t>(kBlockSize - pad));
  buffered_ = 0;
}

void AesStreamDecryption::Emit(const uint8_t* data, uint32_t size, BinaryBuf& out) {
  const int32_t start = out.GetSize();
  out.AppendBlock(nullptr, static_cast<int32_t>(size));
  aes_.DecryptCbc(out.GetBuffer() + start, data, size);
}
