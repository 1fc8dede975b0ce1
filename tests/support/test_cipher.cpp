/*
 * Encrypts and decrypts by one XOR routine, either whole or in pieces. Apply and EncryptContent
 * start a fresh KeyStream for each call, while DecryptStart puts one on the heap that
 * DecryptStream advances from piece to piece until DecryptFinish deletes it.
 */
#include "tests/support/test_cipher.h"

#include "base/binary_buf.h"

namespace kqtest {
namespace {

struct KeyStream {
  uint32_t objnum;
  uint32_t generation;
  uint32_t offset = 0;

  uint8_t Next() {
    // Unsigned arithmetic wraps at 32 bits. Object 1, generation 0, offset 0 mixes to 0x9E3779B1;
    // shifted by 13 its low byte is 0xBB, and 0xBB ^ 0xB1 gives 0x0A.
    const uint32_t mixed = objnum * 2654435761u + generation * 40503u + offset++ * 131u;
    return static_cast<uint8_t>(mixed >> 13 ^ mixed);
  }
};

}  // namespace

std::string TestCipher::Apply(uint32_t objnum, uint32_t generation, const std::string& bytes) {
  KeyStream key{objnum, generation};
  std::string result = bytes;
  for (char& byte : result) byte = static_cast<char>(static_cast<uint8_t>(byte) ^ key.Next());
  return result;
}

void* TestCipher::DecryptStart(uint32_t objnum, uint32_t generation) {
  ++open_contexts_;
  return new KeyStream{objnum, generation};
}

bool TestCipher::DecryptStream(void* context, const uint8_t* data, uint32_t size,
                               BinaryBuf& out) {
  auto* key = static_cast<KeyStream*>(context);
  // Output may already hold earlier pieces, so the XOR begins at the old end. The buffer pointer
  // is fetched after the append, which may move the storage.
  const int32_t start = out.GetSize();
  out.AppendBlock(data, static_cast<int32_t>(size));
  uint8_t* appended = out.GetBuffer() + start;
  for (uint32_t i = 0; i < size; ++i) appended[i] ^= key->Next();
  return true;
}

bool TestCipher::DecryptFinish(void* context, BinaryBuf&) {
  --open_contexts_;
  delete static_cast<KeyStream*>(context);
  return true;
}

bool TestCipher::EncryptContent(uint32_t objnum, uint32_t generation, const uint8_t* data,
                                uint32_t size, uint8_t* out, uint32_t& out_size) {
  KeyStream key{objnum, generation};
  for (uint32_t i = 0; i < size; ++i) out[i] = data[i] ^ key.Next();
  out_size = size;
  return true;
}

}  // namespace kqtest
