// Encrypted files of generation-2 objects, as a small python3 program
// writes them with the Standard security handler (RC4 or AES-128, or RC4
// with a 40-bit key in a V4 file, empty user password): a cross-reference
// stream of W [1 4 2], and a stream section with an object stream under a
// classic update.
#include <gtest/gtest.h>

#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/other_writer_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/python_pdf_rc4.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

// Follows kPythonPdfRc4.
constexpr char kEncryptedWriter[] = R"PY(
import hashlib, struct, sys, zlib
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

method, layout, target = sys.argv[1], sys.argv[2], sys.argv[3]
FILE_ID = bytes(range(16))
PERMISSIONS = -1084

def rc4_rounds(key, data):
    for i in range(20):
        data = rc4(bytes(b ^ i for b in key), data)
    return data

def md5_rounds(data, length):
    digest = hashlib.md5(data).digest()
    for _ in range(50):
        digest = hashlib.md5(digest[:length]).digest()
    return digest[:length]

# Owner password "o", empty user password; 128-bit keys, or 40-bit ones in
# a V4 file with clear metadata whose object keys come from the key as it
# is ("rc4-40") or padded with zeros to 16 bytes ("rc4-40-padded").
short_key = method.startswith('rc4-40')
KEY_LENGTH = 5 if short_key else 16
owner_entry = rc4_rounds(md5_rounds((b'o' + PAD)[:32], 16)[:KEY_LENGTH], PAD)
file_key = md5_rounds(PAD + owner_entry + struct.pack('<i', PERMISSIONS) + FILE_ID
                      + (b'\xff' * 4 if short_key else b''), KEY_LENGTH)
user_entry = rc4_rounds(file_key, hashlib.md5(PAD + FILE_ID).digest()) + bytes(16)
object_file_key = file_key + bytes(16 - KEY_LENGTH) if method == 'rc4-40-padded' else file_key

def encrypt(num, gen, data):
    salt = b'sAlT' if method == 'aes' else b''
    key = hashlib.md5(object_file_key + struct.pack('<I', num)[:3] + struct.pack('<I', gen)[:2]
                      + salt).digest()[:min(len(object_file_key) + 5, 16)]
    if method != 'aes':
        return rc4(key, data)
    iv = hashlib.md5(data + bytes([num, gen])).digest()
    pad = 16 - len(data) % 16
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return iv + encryptor.update(data + bytes([pad]) * pad) + encryptor.finalize()

def string(num, gen, text):
    return b'<' + encrypt(num, gen, text).hex().encode() + b'>'

if method == 'rc4':
    crypt = b'/V 2 /R 3 /Length 128'
elif short_key:
    crypt = (b'/V 4 /R 4 /Length 40 /CF << /StdCF << /CFM /V2 /AuthEvent /DocOpen /Length 5 >> >>'
             b' /StmF /StdCF /StrF /StdCF /EncryptMetadata false')
else:
    crypt = (b'/V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /AuthEvent /DocOpen /Length 16 >> >>'
             b' /StmF /StdCF /StrF /StdCF')
ENCRYPT = (b'<< /Filter /Standard ' + crypt + b' /P %d /O <%s> /U <%s> >>'
           % (PERMISSIONS, owner_entry.hex().encode(), user_entry.hex().encode()))

out = bytearray(b'%PDF-1.6\n%\xe2\xe3\xcf\xd3\n')
offsets = {}

def obj(num, gen, body):
    offsets[num] = (len(out), gen)
    out.extend(b'%d %d obj\n' % (num, gen) + body + b'\nendobj\n')

def stream(num, gen, entries, data):
    stored = encrypt(num, gen, zlib.compress(data))
    obj(num, gen, b'<< ' + entries + b' /Filter /FlateDecode /Length %d >>\nstream\n' % len(stored)
        + stored + b'\nendstream')

def content(text):
    return b'BT /F1 24 Tf 30 200 Td (' + text + b') Tj ET\n0 0.5 1 rg 30 30 120 60 re f\n'

def trailer_keys(info):
    return (b'/Root 1 0 R /Info ' + info + b' /Encrypt 9 0 R /ID [<%s> <%s>]'
            % (FILE_ID.hex().encode(), FILE_ID.hex().encode()))

def xref_stream(num, rows, size, info, prev=None):
    offsets[num] = (len(out), 0)
    rows = {**rows, num: (1, len(out), 0)}
    numbers = sorted(rows)
    data = b''.join(struct.pack('>BIH', *rows[n]) for n in numbers)
    index = b' '.join(b'%d 1' % n for n in numbers)
    start = len(out)
    out.extend(b'%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Index [%s] /Length %d %s%s >>\nstream\n'
               % (num, size, index, len(data), trailer_keys(info), b' /Prev %d' % prev if prev else b'')
               + data + b'\nendstream\nendobj\n')
    return start

CATALOG = b'<< /Type /Catalog /Pages 2 0 R >>'
PAGES = b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>'
FONT = b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'
def page(extra, content_gen):
    return (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >>'
            b' /Contents 4 %d R %s >>' % (content_gen, extra))

if layout == 'generations':
    obj(1, 0, CATALOG)
    obj(2, 0, PAGES)
    obj(3, 0, page(b'/Annots [6 2 R]', 2))
    stream(4, 2, b'', content(b'Generation two'))
    obj(5, 0, FONT)
    obj(6, 2, b'<< /Type /Annot /Subtype /Square /Rect [160 160 280 280] /C [1 0 0] /F 4 /Contents '
           + string(6, 2, b'A square note') + b' /AP << /N 7 2 R >> >>')
    stream(7, 2, b'/Type /XObject /Subtype /Form /BBox [0 0 120 120]', b'1 0 0 rg 0 0 120 120 re f')
    obj(8, 2, b'<< /Title ' + string(8, 2, b'Generation two') + b' >>')
    obj(9, 0, ENCRYPT)
    rows = {0: (0, 0, 65535)}
    rows.update({n: (1, o, g) for n, (o, g) in offsets.items()})
    start = xref_stream(10, rows, 11, b'8 2 R')
else:
    members = [(1, CATALOG), (2, PAGES), (3, page(b'', 0)), (5, FONT)]
    head = b''
    bodies = b''
    for num, body in members:
        head += b'%d %d ' % (num, len(bodies))
        bodies += body + b'\n'
    head += b'\n'
    stream(6, 0, b'/Type /ObjStm /N %d /First %d' % (len(members), len(head)), head + bodies)
    stream(4, 0, b'', content(b'Original text'))
    obj(9, 0, ENCRYPT)
    rows = {0: (0, 0, 65535)}
    rows.update({n: (1, o, g) for n, (o, g) in offsets.items()})
    rows.update({num: (2, 6, i) for i, (num, _) in enumerate(members)})
    first = xref_stream(7, rows, 10, b'9 0 R')
    # A classic update: new content, and an Info of generation 2.
    offsets.clear()
    stream(4, 0, b'', content(b'Updated text'))
    obj(8, 2, b'<< /Title ' + string(8, 2, b'Updated title') + b' >>')
    start = len(out)
    out.extend(b'xref\n')
    for num in sorted(offsets):
        out.extend(b'%d 1\n%010d %05d n \n' % (num, *offsets[num]))
    out.extend(b'trailer\n<< /Size 10 ' + trailer_keys(b'8 2 R') + b' /Prev %d >>\n' % first)
out.extend(b'startxref\n%d\n%%%%EOF\n' % start)
open(target, 'wb').write(out)
)PY";

}  // namespace

// Nothing in the script is random: the AES IV is the MD5 of the plain data and the object's
// numbers, so equal arguments give equal bytes. OtherWriterFixtures relies on that when it calls
// this once for a damaged file and once for its intact form. Object keys hash the file key with 5
// bytes of number and generation and keep min(key length + 5, 16) bytes: 16 for a 16-byte key, 10
// for "rc4-40", and 16 again for "rc4-40-padded", whose key is padded before the hash.
std::string EncryptedOtherWriterFile(const std::string& method, const std::string& layout) {
  // The folder is a local of the function, so its destructor runs only after the return expression
  // at the end has read the output file.
  TempDir folder;
  const std::string python = FindOnPath("python3");
  // The script imports the cryptography package at its top, so an RC4 file needs it as much as an
  // AES one. This test covers python3 alone; a missing package shows up as a failed exit status
  // further down.
  if (python.empty()) {
    ADD_FAILURE() << "python3 is not installed (./test.sh installs it)";
    return "";
  }
  // kEncryptedWriter uses PAD and rc4 without defining them, and computes the owner entry while
  // Python runs it from top to bottom, so kPythonPdfRc4 has to come first. The std::string around
  // the first part makes + join text, which two character arrays cannot do.
  const std::string program = std::string(kPythonPdfRc4) + kEncryptedWriter;
  // The script takes any layout but "generations" as the mixed one. There objects 1, 2, 3 and 5
  // lie in object stream 6 and are encrypted only as part of it; their rows hold type 2, container
  // 6 and an index, so the font's is (2, 6, 3). Cross-reference stream 7 lists them, and the
  // update's table names its offset as Prev. The Encrypt dictionary, object 9, is written
  // unencrypted, since a reader needs it before it can decrypt.
  const ProcessResult run =
      RunProgram(python, {"-c", program, method, layout, folder.Join("out.pdf")});
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  // In the cross-reference streams of these files a row takes 7 bytes: one for the type, four for
  // the offset or container, two for the generation or index. Object 4 of "generations" thus has a
  // row of 01, its offset, and 00 02.
  return ReadFileBytes(folder.Join("out.pdf"));
}

}  // namespace kqtest
