// The syntax parser's reading: the buffer, single bytes and blocks, words,
// line ends and white space.
#include <algorithm>
#include <climits>

#include "base/file_stream.h"
#include "base/pdf_char_class.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_syntax_parser.h"

namespace {

uint32_t SyntaxBufferSize() {
  const ModuleManager* modules = ModuleManager::Get();
  return modules ? modules->GetSyntaxBufferSize() : ModuleManager::kDefaultSyntaxBufferSize;
}

}  // namespace

PdfSyntaxParser::PdfSyntaxParser() : buffer_size_(SyntaxBufferSize()) {
  buffer_ = static_cast<uint8_t*>(MemAllocOrDie(buffer_size_));
}

PdfSyntaxParser::~PdfSyntaxParser() { MemFree(buffer_); }

// Drops the position, buffer and memo of an earlier file. With a null file the size is 0, so no
// read is tried; a failed first read just leaves the buffer empty.
void PdfSyntaxParser::InitParser(FileRead* file, uint32_t header_offset) {
  file_ = file;
  header_offset_ = header_offset;
  file_size_ = file ? file->GetSize() : 0;
  position_ = 0;
  buffer_start_ = 0;
  buffer_valid_ = 0;
  tag_memo_.word_length = 0;
  out_of_memory_ = false;
  const uint32_t length = std::min(buffer_size_, file_size_);
  if (length > 0 && file_->ReadBlock(buffer_, 0, length)) buffer_valid_ = length;
}

// Refills the buffer with a window around offset, laid out so that further reads in the same
// direction stay inside it. With a 512-byte buffer and a 10000-byte file, offset 9900 forward
// loads from 9488, the last full window; backward it loads from 9389, which puts the byte at index
// 511. Backward from offset 100 it loads from 0.
bool PdfSyntaxParser::ReadByteAt(uint64_t offset, bool forward, uint8_t& byte) {
  if (offset >= file_size_) return false;
  const uint32_t length = std::min(buffer_size_, file_size_);
  uint64_t start;
  if (forward) {
    start = std::min<uint64_t>(offset, file_size_ - length);
  } else {
    start = offset + 1 >= length ? offset + 1 - length : 0;
  }
  if (!file_->ReadBlock(buffer_, static_cast<int64_t>(start), length)) {
    // The failed read may have overwritten part of the buffer, so its old contents no longer
    // count.
    buffer_valid_ = 0;
    return false;
  }
  buffer_start_ = start;
  buffer_valid_ = length;
  byte = buffer_[offset - start];
  return true;
}

bool PdfSyntaxParser::GetCharAt(uint32_t position, uint8_t& byte) {
  // Widened to 64 bits before adding, so that the sum cannot wrap round to a low offset.
  return ByteAt(uint64_t{header_offset_} + position, true, byte);
}

bool PdfSyntaxParser::GetCharAtBackward(uint32_t position, uint8_t& byte) {
  return ByteAt(uint64_t{header_offset_} + position, false, byte);
}

bool PdfSyntaxParser::ReadBlock(uint8_t* buffer, uint32_t size) {
  if (!file_ || !file_->ReadBlock(buffer, static_cast<int64_t>(AbsolutePosition()), size)) {
    return false;
  }
  position_ += size;
  return true;
}

void PdfSyntaxParser::SkipComment() {
  uint8_t byte;
  while (GetNextChar(byte)) {
    if (byte == '\r' || byte == '\n') return;
  }
}

// Reads the next word into word_, past white space and comments; an empty word means no more bytes
// could be read. "/Type/Page<<" gives "/Type", "/Page" and "<<", since the delimiter that ends a
// word is put back for the next call.
void PdfSyntaxParser::ReadWord(bool* is_number) {
  word_length_ = 0;
  word_[0] = 0;
  if (is_number) *is_number = false;
  uint8_t byte;
  for (;;) {
    if (!GetNextChar(byte)) {
      word_start_ = position_;
      return;
    }
    if (GetPdfCharClass(byte) == PdfCharClass::kWhiteSpace) continue;
    if (byte != '%') break;
    SkipComment();
  }
  word_start_ = position_ - 1;
  const uint32_t limit = byte == '/' ? kMaxNameWordLength : kMaxWordLength;
  const auto append = [this, limit](uint8_t next) {
    // Bytes past the limit are still consumed but not stored, so an overlong word is cut, not
    // split in two.
    if (word_length_ < limit) word_[word_length_++] = next;
  };
  append(byte);

  bool number = false;
  if (GetPdfCharClass(byte) == PdfCharClass::kDelimiter) {
    if (byte == '/') {
      while (GetNextChar(byte)) {
        const PdfCharClass byte_class = GetPdfCharClass(byte);
        if (byte_class != PdfCharClass::kRegular && byte_class != PdfCharClass::kNumeric) {
          --position_;
          break;
        }
        append(byte);
      }
    } else if (byte == '<' || byte == '>') {
      const uint8_t first = byte;
      if (GetNextChar(byte)) {
        if (byte == first) {
          append(byte);
        } else {
          --position_;
        }
      }
    }
  } else {
    number = GetPdfCharClass(byte) == PdfCharClass::kNumeric;
    while (GetNextChar(byte)) {
      const PdfCharClass byte_class = GetPdfCharClass(byte);
      if (byte_class == PdfCharClass::kDelimiter || byte_class == PdfCharClass::kWhiteSpace) {
        --position_;
        break;
      }
      append(byte);
      if (byte_class != PdfCharClass::kNumeric) number = false;
    }
  }
  word_[word_length_] = 0;
  if (is_number) *is_number = number;
}

ByteString PdfSyntaxParser::GetNextWord() {
  ReadWord(nullptr);
  return ByteString(WordView());
}

ByteString PdfSyntaxParser::GetNextWord(bool& is_number) {
  ReadWord(&is_number);
  return ByteString(WordView());
}

// Reads a sign and leading digits, so "12.7" gives 12. The value is held at 2147483648 after each
// digit, which keeps long numbers from overflowing and still lets "-2147483648" come out exactly;
// without the minus it becomes 2147483647.
int32_t PdfSyntaxParser::WordToInt() const {
  uint32_t index = 0;
  bool negative = false;
  if (word_length_ > 0 && (word_[0] == '+' || word_[0] == '-')) {
    negative = word_[0] == '-';
    index = 1;
  }
  int64_t value = 0;
  for (; index < word_length_ && word_[index] >= '0' && word_[index] <= '9'; ++index) {
    value = std::min<int64_t>(value * 10 + (word_[index] - '0'), int64_t{INT32_MAX} + 1);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The word is consumed even when it is not a number, and the 0 returned then looks like a real 0.
int32_t PdfSyntaxParser::GetDirectNum() {
  bool is_number = false;
  ReadWord(&is_number);
  return is_number ? WordToInt() : 0;
}

void PdfSyntaxParser::ToNextLine() {
  uint8_t byte;
  while (GetNextChar(byte)) {
    if (byte == '\n') return;
    if (byte == '\r') {
      // "\r\n" is one line end. After a lone "\r" the extra byte belongs to the next line and is
      // put back.
      if (GetNextChar(byte) && byte != '\n') --position_;
      return;
    }
  }
}

void PdfSyntaxParser::SkipWhite() {
  uint8_t byte;
  while (GetNextChar(byte)) {
    if (GetPdfCharClass(byte) == PdfCharClass::kWhiteSpace) continue;
    if (byte == '%') {
      SkipComment();
      continue;
    }
    --position_;
    return;
  }
}
