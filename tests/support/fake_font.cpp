/*
 * Answers the questions put to a PdfFont from a glyph table that the test fills, without loading a
 * font. Codes have a fixed width, high byte first, and AppendChar writes what GetNextChar reads.
 */
#include "tests/support/fake_font.h"

namespace kqtest {

FakeFont::FakeFont(int code_bytes, bool composite)
    : PdfFont(composite ? kComposite : kType1), code_bytes_(code_bytes) {}

const FakeFont::Glyph& FakeFont::GlyphOf(uint32_t code) const {
  const auto found = glyphs_.find(code);
  return found == glyphs_.end() ? default_glyph_ : found->second;
}

// With two-byte codes, 0x12 0x34 reads as 0x1234. A lone last byte is still read as a code of its
// own, although CountChars leaves it out: three bytes count as 1 but read as 2.
uint32_t FakeFont::GetNextChar(ByteStringView string, int32_t& position) const {
  uint32_t code = 0;
  for (int i = 0; i < code_bytes_ && position < string.GetLength(); ++i) {
    code = code << 8 | string[position++];
  }
  return code;
}

int32_t FakeFont::CountChars(ByteStringView string) const {
  return string.GetLength() / code_bytes_;
}

// Writes code_bytes_ bytes and no terminator; the buffer must have room for them.
int32_t FakeFont::AppendChar(char* buffer, uint32_t code) const {
  for (int i = 0; i < code_bytes_; ++i) {
    buffer[i] = static_cast<char>(code >> (8 * (code_bytes_ - 1 - i)));
  }
  return code_bytes_;
}

int32_t FakeFont::GetCharSize(uint32_t code) const {
  return code == 32 && space_one_byte_ ? 1 : code_bytes_;
}

void FakeFont::GetVertOrigin(uint16_t cid, int16_t& vx, int16_t& vy) const {
  vx = GlyphOf(cid).origin_x;
  vy = GlyphOf(cid).origin_y;
}

}  // namespace kqtest
