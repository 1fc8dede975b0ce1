// The RC4 and AES crypto handler against python's hashlib (object keys) and
// openssl (AES-CBC with its padding), and with data that was never
// encrypted properly: odd lengths, bad padding, pieces of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/binary_buf.h"
#include "base/byte_string.h"
#include "base/crypto/aes.h"
#include "base/crypto/rc4.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_rc4_aes_crypto_handler.h"
#include "pdf/core/pdf_security_handler.h"
#include "tests/base/crypto_test_support.h"
#include "tests/pdf/core/parser_test_support.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/pdf/core/security_test_support.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/process_runner.h"

using securitytest::Hex;

namespace {

// A security handler that only hands out a file key.
class KeyHandler : public PdfSecurityHandler {
 public:
  // A negative key_length stands for the key's own size. The size is read from the member, because
  // the parameter has been moved from by then.
  KeyHandler(int32_t cipher, std::string key, int32_t key_length = -1)
      : cipher_(cipher),
        key_(std::move(key)),
        key_length_(key_length >= 0 ? key_length : static_cast<int32_t>(key_.size())) {}
  bool Init(PdfParser*, PdfDictionary*) override { return true; }
  uint32_t GetPermissions() override { return 0; }
  bool IsOwner() override { return false; }
  // The key is lent, not copied: the pointer leads into key_ and is good only while this object
  // lives.
  bool GetCryptInfo(int32_t& cipher, const uint8_t*& key, int32_t& key_length) override {
    cipher = cipher_;
    key = reinterpret_cast<const uint8_t*>(key_.data());
    key_length = key_length_;
    return true;
  }
  bool IsMetadataEncrypted() override { return true; }
  PdfCryptoHandler* CreateCryptoHandler() override { return nullptr; }
  PdfStandardSecurityHandler* GetStandardSecurityHandler() override { return nullptr; }

 private:
  int32_t cipher_;
  // Must stay declared before key_length_, whose initialiser reads its size; members are
  // initialised in the order of their declaration.
  std::string key_;
  int32_t key_length_;
};

// A crypto handler over the key, ready for use.
struct Crypto {
  // The keys are declared before the handler, so they are built first and destroyed last, and a
  // key pointer obtained during Init outlives the handler. The struct has to stay in place for the
  // same reason.
  Crypto(int32_t cipher, const std::string& key) : keys(cipher, key) {
    EXPECT_TRUE(handler.Init(nullptr, &keys));
  }
  KeyHandler keys;
  PdfRc4AesCryptoHandler handler;
};

const std::string kKey16 = "0123456789abcdef";
// The halves differ in the case of their letters, so using the first half twice would not give the
// same key.
const std::string kKey32 = "0123456789abcdef0123456789ABCDEF";
const std::string kKey5 = "\x01\x23\x45\x67\x89";
// Object and generation numbers wider than a byte, so that byte order shows;
// only the low three bytes of the object number count.
constexpr uint32_t kObjnum = 0x01ABCDEF;
// In the object key these two numbers become the bytes EF CD AB and 02 03, low byte first; the top
// 01 of the object number is dropped.
constexpr uint32_t kGeneration = 0x0302;

std::string Encrypt(PdfCryptoHandler& handler, const std::string& plain) {
  const auto* data = reinterpret_cast<const uint8_t*>(plain.data());
  const auto size = static_cast<uint32_t>(plain.size());
  // This size is the room to reserve; the length really written comes back from EncryptContent.
  std::string out(handler.EncryptGetSize(kObjnum, kGeneration, data, size), '\0');
  uint32_t out_size = 0;
  EXPECT_TRUE(handler.EncryptContent(kObjnum, kGeneration, data, size,
                                     reinterpret_cast<uint8_t*>(out.data()), out_size));
  EXPECT_LE(out_size, out.size());
  // EXPECT_LE records a failure and goes on, so the minimum keeps a too large out_size from
  // stretching the string with bytes that were never written.
  out.resize(std::min<size_t>(out_size, out.size()));
  return out;
}

// Decrypted through DecryptStart, DecryptStream in pieces of `piece` bytes,
// and DecryptFinish.
std::string Decrypt(PdfCryptoHandler& handler, const std::string& data, size_t piece = 1 << 20) {
  BinaryBuf out;
  void* context = handler.DecryptStart(kObjnum, kGeneration);
  // The default piece is larger than any data here and gives a single call. Empty data gives none,
  // so DecryptStart and DecryptFinish must manage by themselves. A piece of 0 would never advance.
  for (size_t at = 0; at < data.size(); at += piece) {
    const size_t count = std::min(piece, data.size() - at);
    handler.DecryptStream(context, reinterpret_cast<const uint8_t*>(data.data()) + at,
                          static_cast<uint32_t>(count), out);
  }
  handler.DecryptFinish(context, out);
  return pdftest::ToString(out.GetBuffer(), static_cast<uint32_t>(out.GetSize()));
}

// The whole-buffer decryption; refused data gives no bytes.
std::string DecryptBlock(PdfRc4AesCryptoHandler& handler, const std::string& data) {
  std::string out(handler.DecryptGetSize(static_cast<uint32_t>(data.size())), '\0');
  uint32_t out_size = 0;
  // The leading false selects decryption. How much was produced is read from out_size alone, which
  // starts at 0.
  handler.CryptBlock(false, kObjnum, kGeneration, reinterpret_cast<const uint8_t*>(data.data()),
                     static_cast<uint32_t>(data.size()), reinterpret_cast<uint8_t*>(out.data()),
                     out_size);
  EXPECT_LE(out_size, out.size());
  return out.substr(0, out_size);
}

// Checks that the program started and was not ended by a signal. The exit status is left to the
// callers, which print the program's error output beside it.
kqtest::ProcessResult Run(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = "") {
  kqtest::ProcessOptions options;
  options.input = input;
  const kqtest::ProcessResult result = kqtest::RunProgram(program, arguments, options);
  EXPECT_TRUE(result.started && result.signal == 0) << program;
  return result;
}

// The object key as python's hashlib computes it from the file key.
std::string PythonObjectKey(const std::string& file_key, bool aes) {
  // MD5 runs over the file key, three bytes of the object number, two of the generation and, for
  // AES, four more. AES keeps all 16 bytes of the digest; RC4 keeps the key's length plus 5, so a
  // 5-byte key gives 10. The result is hex text, and end='' keeps a newline out of it, as callers
  // use it unchanged.
  static const char kProgram[] =
      "import hashlib, sys\n"
      "key, objnum, generation, aes = bytes.fromhex(sys.argv[1]), int(sys.argv[2]), "
      "int(sys.argv[3]), sys.argv[4] == 'aes'\n"
      "digest = hashlib.md5(key + objnum.to_bytes(4, 'little')[:3] + "
      "generation.to_bytes(2, 'little') + (b'sAlT' if aes else b'')).digest()\n"
      "print((digest if aes else digest[:min(len(key) + 5, 16)]).hex(), end='')\n";
  const kqtest::ProcessResult run =
      Run("/usr/bin/python3", {"-c", kProgram, Hex(file_key), std::to_string(kObjnum),
                               std::to_string(kGeneration), aes ? "aes" : "rc4"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return run.out;
}

// openssl's AES-CBC of the data with its own PKCS#7 padding, either way.
std::string Openssl(bool decrypt, const std::string& key_hex, const std::string& iv,
                    const std::string& data) {
  // The key comes as hex, so 64 digits are 32 bytes and select AES-256; any other length is taken
  // for AES-128.
  const std::string cipher = key_hex.size() == 64 ? "-aes-256-cbc" : "-aes-128-cbc";
  const kqtest::ProcessResult run =
      Run("/usr/bin/openssl",
          {"enc", decrypt ? "-d" : "-e", cipher, "-K", key_hex, "-iv", Hex(iv)}, data);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return run.out;
}

TEST(CryptoHandler, AesSizesAndBytesAgreeWithOpenssl) {
  for (const std::string& file_key : {kKey16, kKey32}) {
    SCOPED_TRACE(file_key.size() * 8);
    Crypto crypto(kPdfCipherAes, file_key);
    // AES-256 takes the file key for every object.
    const std::string object_key =
        file_key.size() == 32 ? Hex(file_key) : PythonObjectKey(file_key, true);

    struct Case {
      size_t plain;
      size_t encrypted;
    };
    // The encrypted size is a 16-byte IV plus the text padded up to the next block, with a whole
    // block of padding when the text already fills its last one: 5 gives 16 + 16 = 32, 16 gives 16
    // + 32 = 48, and 33 gives 16 + 48 = 64.
    for (const Case c : {Case{0, 32}, Case{5, 32}, Case{15, 32}, Case{16, 48}, Case{33, 64}}) {
      SCOPED_TRACE(c.plain);
      const std::string plain = std::string("a fine plaintext of 33 bytes long").substr(0, c.plain);
      const std::string encrypted = Encrypt(crypto.handler, plain);
      // Asserted because substr(16) below throws when the string is shorter than the IV.
      ASSERT_EQ(encrypted.size(), c.encrypted);
      // The handler's output is first read by openssl, as a round trip through the handler alone
      // would not show a mistake made the same way in both directions.
      EXPECT_EQ(Openssl(true, object_key, encrypted.substr(0, 16), encrypted.substr(16)), plain);
      EXPECT_EQ(Decrypt(crypto.handler, encrypted), plain);
      EXPECT_EQ(DecryptBlock(crypto.handler, encrypted), plain);
    }

    // Less than an IV reserves nothing rather than nearly 4 GB; only an IV
    // gives nothing. An IV and two blocks, the last of padding: one.
    EXPECT_EQ(crypto.handler.DecryptGetSize(0), 0u);
    EXPECT_EQ(crypto.handler.DecryptGetSize(5), 0u);
    EXPECT_EQ(crypto.handler.DecryptGetSize(16), 0u);
    EXPECT_EQ(Decrypt(crypto.handler, std::string(16, 'v')), "");
    const std::string iv = "initial vector!!";
    const std::string block = "sixteen bytes ok";
    const std::string from_openssl = iv + Openssl(false, object_key, iv, block);
    ASSERT_EQ(from_openssl.size(), 48u);
    // The bound takes off the IV alone, 48 - 16 = 32, since the padding is not known until the
    // last block is decrypted. The text that comes out is 16 bytes.
    EXPECT_EQ(crypto.handler.DecryptGetSize(48), 32u);
    EXPECT_EQ(Decrypt(crypto.handler, from_openssl), block);
    EXPECT_EQ(DecryptBlock(crypto.handler, from_openssl), block);
  }
}

TEST(CryptoHandler, Rc4ObjectKeyIsFileKeyPlusFiveBytesAtMostSixteen) {
  const std::string plain = "RC4 is its own inverse";
  // Keys of 5, 11 and 16 bytes give object keys of 10, 16 and 16: below the limit, exactly at it,
  // and cut down to it.
  for (const std::string& file_key : {kKey5, std::string("eleven byte"), kKey16}) {
    SCOPED_TRACE(file_key.size());
    Crypto crypto(kPdfCipherRc4, file_key);
    const std::string object_key = PythonObjectKey(file_key, false);
    EXPECT_EQ(object_key.size() / 2, std::min<size_t>(file_key.size() + 5, 16));

    std::string expected = plain;
    const kqtest::Bytes key_bytes = kqtest::FromHex(object_key);
    // Rc4Crypt works in place, so expected goes in as the plain text and comes out as the
    // ciphertext to compare with.
    Rc4Crypt(reinterpret_cast<uint8_t*>(expected.data()), static_cast<uint32_t>(expected.size()),
             key_bytes.data(), static_cast<uint32_t>(key_bytes.size()));
    EXPECT_EQ(Encrypt(crypto.handler, plain), expected);
    // The 22 bytes arrive as four pieces of 5 and one of 2, so the key stream has to carry on from
    // one call to the next.
    EXPECT_EQ(Decrypt(crypto.handler, expected, 5), plain);
  }
}

TEST(CryptoHandler, DecryptionInPiecesOfAnySizeEqualsTheWhole) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "0123456789";
  Crypto ciphers[] = {{kPdfCipherRc4, kKey5}, {kPdfCipherAes, kKey16}, {kPdfCipherAes, kKey32}};
  for (Crypto& crypto : ciphers) {
    PdfRc4AesCryptoHandler& handler = crypto.handler;
    // The sizes lie on and around the block edges at 16 and 32. Pieces of 1, 7, 15 and 17 split
    // the IV and the blocks between calls, and 1000 takes even the longest, 16 + 112 = 128 bytes,
    // at once. One handler serves every round, so nothing may linger from a finished decryption.
    for (const size_t size : {0, 1, 15, 16, 17, 31, 32, 33, 100}) {
      const std::string plain = text.substr(0, size);
      const std::string encrypted = Encrypt(handler, plain);
      for (const size_t piece : {1, 7, 15, 16, 17, 32, 1000}) {
        EXPECT_EQ(Decrypt(handler, encrypted, piece), plain) << size << " in pieces of " << piece;
      }
    }
  }
}

TEST(CryptoHandler, EncryptionsOfOneStringGetDifferentIvs) {
  Crypto crypto(kPdfCipherAes, kKey16);
  const std::string first = Encrypt(crypto.handler, "same text");
  const std::string second = Encrypt(crypto.handler, "same text");
  // With one key and one IV, equal texts would encrypt to equal bytes and show that they are
  // equal.
  EXPECT_NE(first.substr(0, 16), second.substr(0, 16));
  EXPECT_EQ(Decrypt(crypto.handler, first), Decrypt(crypto.handler, second));
}

// Blocks whose decryption ends in the given byte, after a zero IV.
std::string EndingIn(size_t blocks, uint8_t last) {
  // The text is whole blocks already and is encrypted as it stands, so its last byte is what a
  // decrypter takes for the padding length. The bytes before it stay 'p', whatever length is
  // claimed.
  std::string plain(blocks * 16, 'p');
  plain.back() = static_cast<char>(last);
  std::string out(16, '\0');
  out.resize(16 + plain.size());
  AesContext aes;
  // The file key is used directly, without an object key, because AES-256 takes it for every
  // object.
  aes.SetKey(16, reinterpret_cast<const uint8_t*>(kKey32.data()), 32);
  // The IV is read from the front of the output itself, so the one used and the one stored agree.
  // The resize comes earlier, as it may move the buffer these pointers lead into.
  aes.SetIV(reinterpret_cast<const uint8_t*>(out.data()));
  aes.EncryptCbc(reinterpret_cast<uint8_t*>(out.data()) + 16,
                 reinterpret_cast<const uint8_t*>(plain.data()), static_cast<uint32_t>(plain.size()));
  return out;
}

TEST(CryptoHandler, WholeBufferAesDecryptionNeedsWholeBlocksAndValidPadding) {
  Crypto crypto(kPdfCipherAes, kKey32);
  struct Case {
    const char* name;
    std::string data;
    std::string plain;
  };
  // A pad of 1 leaves 15 of 16 bytes, and a pad of 16 takes away the whole second block, 32 - 16 =
  // 16. Lengths of 0 or above 16 cannot be padding and give nothing, and neither does a cut to 31
  // bytes, an IV and 15 more.
  const Case cases[] = {
      {"pad of 1", EndingIn(1, 1), std::string(15, 'p')},
      {"pad of 16", EndingIn(2, 16), std::string(16, 'p')},
      {"pad of 0", EndingIn(1, 0), ""},
      {"pad of 17", EndingIn(2, 17), ""},
      {"pad of 255", EndingIn(1, 255), ""},
      {"only an IV", std::string(16, 'i'), ""},
      {"no whole blocks", EndingIn(1, 1).substr(0, 31), ""},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecryptBlock(crypto.handler, c.data), c.plain) << c.name;
}

TEST(CryptoHandler, IdentityFilterPassesBytesThrough) {
  Crypto crypto(kPdfCipherNone, "");
  const std::string plain = "left as it is";
  // The null context is no failure here: Decrypt hands it on to DecryptStream and DecryptFinish,
  // which must accept it and still pass the bytes through.
  EXPECT_EQ(crypto.handler.DecryptStart(kObjnum, kGeneration), nullptr);
  EXPECT_EQ(Encrypt(crypto.handler, plain), plain);
  EXPECT_EQ(Decrypt(crypto.handler, plain, 3), plain);
}

TEST(CryptoHandler, InitRefusesKeysBeyond32BytesAndUnknownCiphers) {
  const std::string long_key(33, 'k');
  // With -1 KeyHandler reports the string's own size, so Init meets 33 either way, one more than
  // the longest key it takes.
  for (const int32_t length : {-1, 33}) {
    KeyHandler keys(kPdfCipherAes, long_key, length);
    PdfRc4AesCryptoHandler handler;
    EXPECT_FALSE(handler.Init(nullptr, &keys)) << length;
  }
  // The key has a length that other tests use successfully, so the cipher is left as the reason to
  // refuse.
  for (const int32_t cipher : {-1, 3}) {
    KeyHandler keys(cipher, kKey16);
    PdfRc4AesCryptoHandler handler;
    EXPECT_FALSE(handler.Init(nullptr, &keys)) << cipher;
  }
}

// Strings and streams that were never encrypted whole: each gives fewer (or
// wrong) bytes, never a large request or a read past its end.
TEST(CryptoHandler, OddLengthsGiveWrongBytesWithoutLargeRequests) {
  // Declared ahead of everything else, so that building, opening and loading the files all fall
  // within its lifetime.
  kqtest::LargestRequestWatcher requests;

  Crypto aes(kPdfCipherAes, kKey16);
  ByteString five("\x01\x02\x03\x04\x05", 5);
  aes.handler.DecryptString(kObjnum, kGeneration, five);
  // Five bytes cannot hold an IV, so the string, which is decrypted in place, ends up empty.
  EXPECT_TRUE(five.IsEmpty());

  pdftest::ModuleScope modules;
  std::string odd_strings;
  // None of these lengths is a multiple of 16, so none can be an IV followed by whole blocks.
  for (const size_t length : {1, 5, 15, 17, 31, 33}) {
    odd_strings += " <" + Hex(std::string(length, '\x5A')) + ">";
  }
  // The added objects are numbered 5 to 12: the strings at 5, six streams from 6 to 11, and the
  // filtered stream at 12. The strings are captured by reference and have to outlive the calls
  // below.
  const auto add_odd_objects = [&](kqtest::PdfFileBuilder& builder) {
    builder.AddObject(5, "<< /Strings [" + odd_strings + "] /Nested << /S <0102> >> >>");
    uint32_t objnum = 6;
    for (const size_t length : {0, 1, 15, 17, 33, 47}) {
      builder.AddStream(objnum++, "", std::string(length, '\xA5'), false);
    }
    // Whatever decryption makes of these bytes goes on to the Flate filter, so wrong data is tried
    // one stage further as well.
    builder.AddStream(objnum, "/Filter /FlateDecode", std::string(33, '\x11'), false);
  };
  for (const char* fixture : {"R3", "R4 AES", "R5"}) {
    SCOPED_TRACE(fixture);
    parsertest::OpenedFile file(securitytest::CraftedFile(fixture, {}, add_odd_objects));
    ASSERT_EQ(file.result(), kPdfParseSuccess);
    // The count shows that the objects were really loaded; a loader that gave up early would ask
    // for little memory and pass the last check for the wrong reason.
    EXPECT_GE(parsertest::LoadEverything(file.parser()), 12u);
  }
  // Checked once after the loop, so that one bound covers the single string and all three files.
  EXPECT_LE(requests.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
}

}  // namespace
