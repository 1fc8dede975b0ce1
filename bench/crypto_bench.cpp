// Times our crypto primitives over the bytes of one file, for
// bench/crypto.sh. Prints one line per primitive: its name, the seconds it
// took, and its digest (or "-" for the ciphers), so the script can check the
// digests against openssl's.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/crypto/aes.h"
#include "base/crypto/md5.h"
#include "base/crypto/rc4.h"
#include "base/crypto/sha1.h"
#include "base/crypto/sha256.h"

namespace {

// Must match the key and IV that crypto.sh hands to openssl.
const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t kIv[16] = {0};

std::string Hex(const uint8_t* bytes, size_t length) {
  std::string hex;
  char pair[3];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    hex += pair;
  }
  return hex;
}

template <typename Run>
void Time(const char* name, Run&& run) {
  const auto start = std::chrono::steady_clock::now();
  const std::string result = run();
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%s %.6f %s\n", name, seconds.count(), result.c_str());
}

template <typename Context, size_t kDigestSize>
std::string Digest(const std::vector<uint8_t>& data) {
  Context context;
  context.Start();
  context.Update(data.data(), static_cast<uint32_t>(data.size()));
  uint8_t digest[kDigestSize];
  context.Finish(digest);
  return Hex(digest, kDigestSize);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATA_FILE\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  if (data.empty() || data.size() % 16 != 0 || data.size() > UINT32_MAX) {
    std::fprintf(stderr, "%s: need a non-empty file of whole 16-byte blocks under 4 GiB\n",
                 argv[1]);
    return 2;
  }
  const auto length = static_cast<uint32_t>(data.size());

  Time("md5", [&] { return Digest<Md5Context, kMd5DigestSize>(data); });
  Time("sha1", [&] { return Digest<Sha1Context, kSha1DigestSize>(data); });
  Time("sha256", [&] { return Digest<Sha256Context, kSha256DigestSize>(data); });

  std::vector<uint8_t> scratch = data;  // RC4 works in place
  Time("rc4", [&] {
    Rc4Crypt(scratch.data(), length, kKey, sizeof kKey);
    return std::string("-");
  });

  Time("aes-128-cbc-decrypt", [&] {
    AesContext context;
    context.SetKey(16, kKey, sizeof kKey);
    context.SetIV(kIv);
    context.DecryptCbc(scratch.data(), data.data(), length);
    return std::string("-");
  });
  // Keeps the cipher output alive for the optimiser.
  std::fprintf(stderr, "last byte %02x\n", scratch.back());
  return 0;
}
