/*
 * Decrypts and encrypts strings and streams under keys worked out from the file key. Init must
 * succeed first: it copies the cipher and the key from the security handler, and the cipher picks
 * the path in the other methods. Streams can be decrypted piece by piece through DecryptStart,
 * DecryptStream and DecryptFinish, whose running state lives in the context handed between them.
 * CryptBlock takes a whole buffer at once and, for AES, keeps its state in the shared aes_, so two
 * such calls on one handler must not overlap.
 */
#include "pdf/core/pdf_rc4_aes_crypto_handler.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/binary_buf.h"
#include "base/crypto/aes.h"
#include "base/crypto/md5.h"
#include "base/crypto/rc4.h"
#include "pdf/core/aes_stream_decryption.h"
#include "pdf/core/pdf_security_handler.h"

namespace {

constexpr uint32_t kBlock = AesStreamDecryption::kBlockSize;
// An IV and a block of padding at most.
constexpr uint32_t kAesOverhead = 2 * kBlock;

// IVs must differ from file to file and from run to run.
bool RandomBytes(uint8_t* bytes, size_t count) {
  // The system call may deliver fewer bytes than asked for or be interrupted by a signal, so it is
  // repeated until the count is met.
  while (count > 0) {
    const ssize_t got = getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

PdfRc4AesCryptoHandler::~PdfRc4AesCryptoHandler() { MemFree(aes_); }

bool PdfRc4AesCryptoHandler::Init(PdfDictionary*, PdfSecurityHandler* handler) {
  int32_t cipher = kPdfCipherNone;
  const uint8_t* key = nullptr;
  int32_t key_length = 0;
  if (!handler->GetCryptInfo(cipher, key, key_length)) return false;
  // Checked before the copy below, which would otherwise run past key_.
  if (key_length < 0 || key_length > kPdfMaxKeyLength) return false;
  // A handler registered by filter name may report any code; only these
  // three have a cipher behind them.
  if (cipher != kPdfCipherNone && cipher != kPdfCipherRc4 && cipher != kPdfCipherAes) return false;
  cipher_ = cipher;
  key_length_ = key_length;
  if (cipher_ == kPdfCipherNone) return true;
  std::memcpy(key_, key, static_cast<size_t>(key_length));
  // A repeated Init keeps the block it already has; the destructor frees it.
  if (cipher_ == kPdfCipherAes && !aes_) {
    aes_ = static_cast<AesContext*>(MemAlloc(sizeof(AesContext)));
    if (!aes_) return false;
  }
  return true;
}

uint32_t PdfRc4AesCryptoHandler::ObjectKey(uint32_t objnum, uint32_t generation,
                                           uint8_t (&key)[kPdfMaxKeyLength]) const {
  // AES-256 uses the file key for every object.
  if (cipher_ == kPdfCipherAes && key_length_ == kPdfMaxKeyLength) {
    std::memcpy(key, key_, kPdfMaxKeyLength);
    return kPdfMaxKeyLength;
  }
  // The low three bytes of the object number and the low two of the generation, least significant
  // first: object 300, generation 0 gives 2C 01 00 00 00.
  const uint8_t numbers[5] = {
      static_cast<uint8_t>(objnum), static_cast<uint8_t>(objnum >> 8),
      static_cast<uint8_t>(objnum >> 16), static_cast<uint8_t>(generation),
      static_cast<uint8_t>(generation >> 8)};
  Md5Context md5;
  md5.Start();
  md5.Update(key_, static_cast<uint32_t>(key_length_));
  md5.Update(numbers, sizeof numbers);
  if (cipher_ == kPdfCipherAes) md5.Update(reinterpret_cast<const uint8_t*>("sAlT"), 4);
  md5.Finish(key);
  // With AES the whole digest is the key, whatever the length of the file key.
  if (cipher_ == kPdfCipherAes) return kMd5DigestSize;
  // Five bytes more than the file key, capped at the digest: a 5-byte file key gives 10 bytes, a
  // 16-byte one gives 16 rather than 21.
  return std::min<uint32_t>(static_cast<uint32_t>(key_length_) + 5, kMd5DigestSize);
}

uint32_t PdfRc4AesCryptoHandler::DecryptGetSize(uint32_t size) {
  if (cipher_ != kPdfCipherAes) return size;
  // An upper bound, as the padding is known only after decryption: 48 bytes give 32 here, of which
  // at most 31 are data.
  return size > kBlock ? size - kBlock : 0;
}

void* PdfRc4AesCryptoHandler::DecryptStart(uint32_t objnum, uint32_t generation) {
  // Null also stands for a failed RC4 allocation; the later calls tell the two apart by cipher_.
  if (cipher_ == kPdfCipherNone) return nullptr;
  uint8_t key[kPdfMaxKeyLength];
  const uint32_t key_length = ObjectKey(objnum, generation, key);
  if (cipher_ == kPdfCipherAes) return new AesStreamDecryption(key, key_length);
  auto* rc4 = static_cast<Rc4Context*>(MemAlloc(sizeof(Rc4Context)));
  if (rc4) rc4->SetKey(key, key_length);
  return rc4;
}

bool PdfRc4AesCryptoHandler::DecryptStream(void* context, const uint8_t* data, uint32_t size,
                                           BinaryBuf& out) {
  if (cipher_ == kPdfCipherNone) {
    out.AppendBlock(data, static_cast<int32_t>(size));
    return true;
  }
  // No context: it could not be allocated, and no bytes are better than
  // bytes left encrypted.
  if (!context) return false;
  if (cipher_ == kPdfCipherAes) {
    static_cast<AesStreamDecryption*>(context)->Feed(data, size, out);
    return true;
  }
  // Appended first and decrypted in place from the old end, so earlier output is not touched. The
  // buffer is fetched after the append, which may move it. RC4 carries its key stream from call to
  // call, so pieces must come in file order.
  const int32_t start = out.GetSize();
  out.AppendBlock(data, static_cast<int32_t>(size));
  static_cast<Rc4Context*>(context)->Crypt(out.GetBuffer() + start, size);
  return true;
}

bool PdfRc4AesCryptoHandler::DecryptFinish(void* context, BinaryBuf& out) {
  // A null context is a success only when there was nothing to decrypt.
  if (!context) return cipher_ == kPdfCipherNone;
  if (cipher_ == kPdfCipherAes) {
    // Ends the context's life, each kind released the way DecryptStart obtained it; it must not be
    // used again.
    auto* aes = static_cast<AesStreamDecryption*>(context);
    aes->Finish(out);
    delete aes;
  } else {
    MemFree(context);
  }
  return true;
}

uint32_t PdfRc4AesCryptoHandler::EncryptGetSize(uint32_t, uint32_t, const uint8_t*,
                                                uint32_t size) {
  if (cipher_ != kPdfCipherAes) return size;
  // Too large to encrypt: EncryptContent refuses it.
  return size <= UINT32_MAX - kAesOverhead ? size + kAesOverhead : UINT32_MAX;
}

bool PdfRc4AesCryptoHandler::EncryptContent(uint32_t objnum, uint32_t generation,
                                            const uint8_t* data, uint32_t size, uint8_t* out,
                                            uint32_t& out_size) {
  return CryptBlock(true, objnum, generation, data, size, out, out_size);
}

bool PdfRc4AesCryptoHandler::CryptBlock(bool encrypt, uint32_t objnum, uint32_t generation,
                                        const uint8_t* data, uint32_t size, uint8_t* out,
                                        uint32_t& out_size) {
  if (cipher_ == kPdfCipherNone) {
    // Data under the identity filter is written as it is, never lost.
    if (out != data && size > 0) std::memcpy(out, data, size);
    out_size = size;
    return true;
  }
  uint8_t key[kPdfMaxKeyLength];
  const uint32_t key_length = ObjectKey(objnum, generation, key);
  if (cipher_ == kPdfCipherRc4) {
    if (out != data && size > 0) std::memcpy(out, data, size);
    Rc4Crypt(out, size, key, key_length);
    out_size = size;
    return true;
  }
  // The key is set on every call because aes_ still holds that of the previous object.
  aes_->SetKey(kBlock, key, key_length);
  if (encrypt) return EncryptAes(data, size, out, out_size);
  DecryptAes(data, size, out, out_size);
  return true;
}

bool PdfRc4AesCryptoHandler::EncryptAes(const uint8_t* data, uint32_t size, uint8_t* out,
                                        uint32_t& out_size) {
  out_size = 0;
  // The size test keeps out_size from wrapping. The IV is written straight to the front of the
  // output, where DecryptAes looks for it.
  if (size > UINT32_MAX - kAesOverhead || !RandomBytes(out, kBlock)) return false;
  aes_->SetIV(out);
  // For 20 bytes, whole is 16 and rest is 4: the last block holds those 4 and twelve bytes of
  // value 12, and the output is 16 + 16 + 16 = 48 bytes. Empty data still gives 32.
  const uint32_t whole = size / kBlock * kBlock;
  aes_->EncryptCbc(out + kBlock, data, whole);
  // The last block is padded with its count of missing bytes, a whole block
  // of 16s when the data ends on a block boundary.
  const uint32_t rest = size - whole;
  uint8_t last[kBlock];
  if (rest > 0) std::memcpy(last, data + whole, rest);
  std::memset(last + rest, static_cast<int>(kBlock - rest), kBlock - rest);
  // Continues the chain from the call above, so no new IV may be set in between.
  aes_->EncryptCbc(out + kBlock + whole, last, kBlock);
  out_size = whole + kAesOverhead;
  return true;
}

void PdfRc4AesCryptoHandler::DecryptAes(const uint8_t* data, uint32_t size, uint8_t* out,
                                        uint32_t& out_size) {
  out_size = 0;
  if (size % kBlock != 0 || size < 2 * kBlock) return;
  aes_->SetIV(data);
  const uint32_t length = size - kBlock;
  aes_->DecryptCbc(out, data + kBlock, length);
  // The last plaintext byte tells the padding length: 48 bytes in make length 32, and a final 5
  // leaves 27. A value outside 1 to 16 leaves out_size at 0, although out has been written to by
  // then.
  const uint32_t pad = out[length - 1];
  if (pad >= 1 && pad <= kBlock) out_size = length - pad;
}
