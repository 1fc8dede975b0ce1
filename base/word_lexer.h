// A light tokenizer over a block of PDF-like text: CMaps, PostScript
// calculator functions and content fragments. "%" comments are skipped.
#pragma once

#include <cstdint>

#include "base/byte_string_view.h"

enum class WordKind : uint8_t {
  kEnd = 0,        // no word left
  kNumber = 1,     // only + - . and digits, such as -.5 or 1.2.3
  kOther = 2,      // keywords and operators
  kDelimiter = 3,  // one delimiter byte, or "<<" or ">>"
  kName = 4,       // '/' and the name's bytes
};

class WordLexer {
 public:
  // The block must outlive the lexer.
  WordLexer(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

  // The next word: its first byte, its length and its kind; null, 0 and kEnd
  // when only white space and comments are left.
  void GetNextWord(const uint8_t** start, uint32_t* length, WordKind* kind);

  // The next word, with a string taken whole: "<" runs to the next ">", and
  // "(" to its balancing ")", a backslash hiding the byte after it. A string
  // that is not closed ends at the end of the data. Empty at the end.
  ByteStringView GetWord();

  uint32_t GetPosition() const { return position_; }

 private:
  // Moves past white space and comments; false at the end of the data.
  bool SkipToWord();
  // Moves past a string's bytes after its opening byte.
  void SkipHexString();
  void SkipLiteralString();

  const uint8_t* data_;
  uint32_t size_;
  uint32_t position_ = 0;
};
