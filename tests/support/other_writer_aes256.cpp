// Files encrypted with AES-256 (revision 5 or 6 of the Standard security
// handler) by a python3 program of our own (hashes by hashlib, AES by
// python3-cryptography), for passwords that qpdf cannot encrypt for: qpdf
// hashes a password longer than 127 bytes whole, where readers count its
// first 127 bytes.
#include <gtest/gtest.h>

#include "tests/base/crypto_test_support.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/other_writer_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

// An entry is a 32-byte hash followed by its two 8-byte salts, 48 bytes in all; the first salt
// serves to check the password, the second to derive the key that wraps the file key. The owner
// hashes take the finished user entry as input, so that entry is built first. bytes(16) is not
// empty and so counts as true in aes(), which gives CBC with a zero IV; the None passed for perms
// selects ECB. encrypt() pads every input: the 13-byte title gets 3 bytes and, with its IV, is
// stored as 32. The strings of the Encrypt dictionary, object 7, stay unencrypted.
constexpr char kAes256Writer[] = R"PY(
# A page with text and a filled rectangle, and Info with a Title, under a
# fresh file key and salts; the passwords come as hexadecimal bytes.
import hashlib, os, struct, sys, zlib
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

revision = int(sys.argv[1])
user_password, owner_password = bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3])
target = sys.argv[4]
PERMISSIONS = -1084
FILE_ID = bytes(range(16))

# AES encryption without padding: CBC with the IV, or ECB without one.
def aes(key, iv, data):
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv) if iv else modes.ECB()).encryptor()
    return encryptor.update(data) + encryptor.finalize()

# Revision 5 hashes once with SHA-256; revision 6 goes on for at least 64
# rounds of AES-128 over the input repeated 64 times, each hashed by the
# SHA-2 that the first 16 encrypted bytes choose.
def password_hash(password, salt, user_entry):
    password = password[:127]
    k = hashlib.sha256(password + salt + user_entry).digest()
    if revision == 5:
        return k
    round_number = 0
    while True:
        round_number += 1
        e = aes(k[:16], k[16:32], (password + k + user_entry) * 64)
        k = [hashlib.sha256, hashlib.sha384, hashlib.sha512][sum(e[:16]) % 3](e).digest()
        if round_number >= 64 and e[-1] <= round_number - 32:
            return k[:32]

file_key = os.urandom(32)
salts = os.urandom(32)
user_entry = password_hash(user_password, salts[0:8], b'') + salts[0:16]
user_key = aes(password_hash(user_password, salts[8:16], b''), bytes(16), file_key)
owner_entry = password_hash(owner_password, salts[16:24], user_entry) + salts[16:32]
owner_key = aes(password_hash(owner_password, salts[24:32], user_entry), bytes(16), file_key)
perms = aes(file_key, None, struct.pack('<i', PERMISSIONS) + b'\xff' * 4 + b'Tadb' + os.urandom(4))

def encrypt(data):
    pad = 16 - len(data) % 16
    iv = os.urandom(16)
    return iv + aes(file_key, iv, data + bytes([pad]) * pad)

def hexstring(data):
    return b'<' + data.hex().encode() + b'>'

content = b'BT /F1 24 Tf 30 200 Td (Hello, AES-256) Tj ET\n0 0.5 1 rg 30 30 120 60 re f\n'
stored = encrypt(zlib.compress(content))
objects = [
    b'<< /Type /Catalog /Pages 2 0 R >>',
    b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >>'
    b' /Contents 4 0 R >>',
    b'<< /Filter /FlateDecode /Length %d >>\nstream\n' % len(stored) + stored + b'\nendstream',
    b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
    b'<< /Title ' + hexstring(encrypt(b'AES-256 title')) + b' >>',
    b'<< /Filter /Standard /V 5 /R %d /Length 256 /CF << /StdCF << /CFM /AESV3 /AuthEvent /DocOpen'
    b' /Length 32 >> >> /StmF /StdCF /StrF /StdCF /P %d /O %s /U %s /OE %s /UE %s /Perms %s >>'
    % (revision, PERMISSIONS, hexstring(owner_entry), hexstring(user_entry),
       hexstring(owner_key), hexstring(user_key), hexstring(perms)),
]
out = bytearray(b'%PDF-1.7\n%\xe2\xe3\xcf\xd3\n')
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out.extend(b'%d 0 obj\n' % number + body + b'\nendobj\n')
start = len(out)
out.extend(b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1))
for offset in offsets:
    out.extend(b'%010d 00000 n \n' % offset)
out.extend(b'trailer\n<< /Size %d /Root 1 0 R /Info 6 0 R /Encrypt 7 0 R /ID [%s %s] >>\n'
           % (len(objects) + 1, hexstring(FILE_ID), hexstring(FILE_ID)))
out.extend(b'startxref\n%d\n%%%%EOF\n' % start)
open(target, 'wb').write(out)
)PY";

// Hexadecimal lets a password hold any byte, even a zero byte, which a program argument cannot
// carry; bytes.fromhex in the script turns it back. The cast bridges the char of std::string and
// the uint8_t that ToHex reads.
std::string HexOf(const std::string& bytes) {
  return ToHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

// The file key, salts and IVs come from os.urandom, so two calls with the same arguments give
// different bytes: compare what the files decrypt to, not the files. The script cuts both
// passwords to 127 bytes before hashing, so a 130-byte password and its first 127 bytes open the
// same file. A revision other than 5 takes the long hash.
std::string Aes256OtherWriterFile(int revision, const std::string& user_password,
                                  const std::string& owner_password) {
  TempDir folder;
  const std::string python = FindOnPath("python3");
  // ADD_FAILURE records the failure and goes on, since the fatal ASSERT macros need a function
  // that returns void; the caller then gets an empty string.
  if (python.empty()) {
    ADD_FAILURE() << "python3 is not installed (./test.sh installs it)";
    return "";
  }
  // With -c, Python puts "-c" itself in sys.argv[0], so the revision is argv[1] and the target
  // argv[4]; the order here must match the script's.
  const ProcessResult run =
      RunProgram(python, {"-c", kAes256Writer, std::to_string(revision), HexOf(user_password),
                          HexOf(owner_password), folder.Join("out.pdf")});
  // A failed run still reaches the read below, because this check is not fatal; run.err brings the
  // Python traceback into the test's report.
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  return ReadFileBytes(folder.Join("out.pdf"));
}

}  // namespace kqtest
