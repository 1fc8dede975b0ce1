/*
 * Splits the data into words in one forward pass, with position_ as the only moving state.
 * GetNextWord skips to a word and lets its first byte decide how far it runs. GetWord builds on it
 * and carries an opening string delimiter on to the string's end.
 */
#include "base/word_lexer.h"

#include "base/pdf_char_class.h"

bool WordLexer::SkipToWord() {
  while (position_ < size_) {
    const uint8_t byte = data_[position_];
    if (byte == '%') {
      // The comment ends with its CR or LF, which goes with it.
      ++position_;
      while (position_ < size_) {
        const uint8_t next = data_[position_++];
        // Of a CR LF pair this takes just the CR; the LF is skipped as white space on the next
        // turn.
        if (next == '\r' || next == '\n') break;
      }
    } else if (GetPdfCharClass(byte) == PdfCharClass::kWhiteSpace) {
      ++position_;
    } else {
      return true;
    }
  }
  return false;
}

void WordLexer::GetNextWord(const uint8_t** start, uint32_t* length, WordKind* kind) {
  *start = nullptr;
  *length = 0;
  *kind = WordKind::kEnd;
  if (!SkipToWord()) return;

  const uint32_t word_start = position_;
  const uint8_t first = data_[position_++];
  const PdfCharClass first_class = GetPdfCharClass(first);
  if (first_class != PdfCharClass::kDelimiter) {
    // One byte of another class clears this for good: 12 is a number, 12a is not.
    bool numeric = first_class == PdfCharClass::kNumeric;
    while (position_ < size_) {
      const PdfCharClass byte_class = GetPdfCharClass(data_[position_]);
      if (byte_class == PdfCharClass::kDelimiter || byte_class == PdfCharClass::kWhiteSpace) {
        break;
      }
      numeric = numeric && byte_class == PdfCharClass::kNumeric;
      ++position_;
    }
    *kind = numeric ? WordKind::kNumber : WordKind::kOther;
  } else if (first == '/') {
    while (position_ < size_) {
      const PdfCharClass byte_class = GetPdfCharClass(data_[position_]);
      if (byte_class != PdfCharClass::kRegular && byte_class != PdfCharClass::kNumeric) break;
      ++position_;
    }
    *kind = WordKind::kName;
  } else {
    // A single '<' stays one byte long, which is how GetWord tells a hex string from "<<".
    if ((first == '<' || first == '>') && position_ < size_ && data_[position_] == first) {
      ++position_;
    }
    *kind = WordKind::kDelimiter;
  }
  *start = data_ + word_start;
  *length = position_ - word_start;
}

void WordLexer::SkipHexString() {
  while (position_ < size_) {
    if (data_[position_++] == '>') return;
  }
}

void WordLexer::SkipLiteralString() {
  // The opening '(' is already behind. In (a(b)c) the depth goes 1, 2, 1, 0 and the scan stops
  // after the last ')'.
  uint32_t depth = 1;
  while (position_ < size_) {
    const uint8_t byte = data_[position_++];
    if (byte == '\\') {
      if (position_ < size_) ++position_;
    } else if (byte == '(') {
      ++depth;
    } else if (byte == ')' && --depth == 0) {
      return;
    }
  }
}

ByteStringView WordLexer::GetWord() {
  const uint8_t* start;
  uint32_t length;
  WordKind kind;
  GetNextWord(&start, &length, &kind);
  if (kind == WordKind::kDelimiter && length == 1) {
    if (*start == '<') SkipHexString();
    if (*start == '(') SkipLiteralString();
    // Measured again from position_; for a delimiter that opens no string it is still 1.
    length = static_cast<uint32_t>(data_ + position_ - start);
  }
  return ByteStringView(start, static_cast<int32_t>(length));
}
