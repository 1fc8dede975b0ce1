/*
 * Cuts content bytes into elements in one forward pass over a shared read position. GetNextElement
 * skips white space and comments, then either reads a delimited object through ReadObject or
 * collects a word and sorts it into number, name, literal object or keyword. The word buffer and
 * the held object belong to the latest element and are overwritten by the next call, so a caller
 * uses the word, or takes the object, before asking for more. Arrays and dictionaries recurse
 * through ReadNested, which passes along the depth that stops runaway nesting.
 */
#include "pdf/page/content_syntax_parser.h"

#include <memory>
#include <string>

#include "base/pdf_char_class.h"
#include "base/pdf_escapes.h"
#include "pdf/core/pdf_objects.h"

namespace {

bool IsWhiteSpace(uint8_t byte) { return GetPdfCharClass(byte) == PdfCharClass::kWhiteSpace; }
bool IsDelimiter(uint8_t byte) { return GetPdfCharClass(byte) == PdfCharClass::kDelimiter; }

// Checks the class of each byte and not their order, so numeric bytes in an odd arrangement still
// count as a number.
bool IsNumberWord(ByteStringView word) {
  if (word.IsEmpty()) return false;
  for (int32_t i = 0; i < word.GetLength(); ++i) {
    if (GetPdfCharClass(word[i]) != PdfCharClass::kNumeric) return false;
  }
  return true;
}

// true, false and null; null for any other word.
PdfObject* KeywordObject(ByteStringView word) {
  if (word == "true") return new PdfBoolean(true);
  if (word == "false") return new PdfBoolean(false);
  if (word == "null") return new PdfNull();
  return nullptr;
}

using ObjectHolder = std::unique_ptr<PdfObject, PdfObjectRelease>;
using ByteBuffer = std::basic_string<char, std::char_traits<char>, ManagedAllocator<char>>;

// A name word without its '/', '#' escapes decoded.
ByteString NameOf(ByteStringView word) {
  // The first byte is dropped unseen, so callers make sure beforehand that the word starts with
  // '/'.
  return DecodePdfName(ByteStringView(word.GetPtr() + 1, word.GetLength() - 1));
}

ByteString ToByteString(const ByteBuffer& bytes) {
  return ByteString(bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace

PdfContentSyntaxParser::~PdfContentSyntaxParser() { PdfObject::Release(object_); }

PdfObject* PdfContentSyntaxParser::TakeObject() {
  PdfObject* object = object_;
  // Clearing the field keeps the destructor and the next GetNextElement from releasing an object
  // the caller now owns.
  object_ = nullptr;
  return object;
}

bool PdfContentSyntaxParser::SkipWhiteSpace() {
  while (position_ < size_) {
    const uint8_t byte = data_[position_];
    if (IsWhiteSpace(byte)) {
      ++position_;
    } else if (byte == '%') {
      // Stops on the line end without consuming it; the outer loop then skips it as white space.
      while (position_ < size_ && data_[position_] != '\r' && data_[position_] != '\n') {
        ++position_;
      }
    } else {
      return true;
    }
  }
  return false;
}

void PdfContentSyntaxParser::ReadWord() {
  word_size_ = 0;
  if (position_ >= size_) return;
  // '/' is itself a delimiter and would end the word at once in the loop below, so it is taken
  // first.
  if (data_[position_] == '/') word_[word_size_++] = data_[position_++];
  while (position_ < size_) {
    const uint8_t byte = data_[position_];
    if (IsWhiteSpace(byte) || IsDelimiter(byte)) break;
    // Bytes past the limit are consumed but not stored; otherwise the tail of a long word would
    // come back as a second word.
    if (word_size_ < kMaxWordSize) word_[word_size_++] = static_cast<char>(byte);
    ++position_;
  }
  word_[word_size_] = '\0';
}

PdfContentSyntaxParser::ElementKind PdfContentSyntaxParser::GetNextElement() {
  // An object that was not taken dies here, so a pointer from GetObject is good until the next
  // call.
  PdfObject::Release(object_);
  object_ = nullptr;
  word_size_ = 0;
  while (SkipWhiteSpace()) {
    const uint8_t byte = data_[position_];
    if (IsDelimiter(byte) && byte != '/') {
      object_ = ReadObject(false, false);
      // A stray closing delimiter or a malformed object reads as nothing.
      if (object_) return kObject;
      // ReadNested has moved past at least the delimiter, so the loop cannot stall on it.
      continue;
    }
    ReadWord();
    const ByteStringView word = GetWord();
    if (IsNumberWord(word)) return kNumber;
    if (word_[0] == '/') return kName;
    object_ = KeywordObject(word);
    return object_ ? kObject : kKeyword;
  }
  return kEndOfData;
}

PdfObject* PdfContentSyntaxParser::ReadObject(bool allow_nesting, bool in_array) {
  return ReadNested(allow_nesting, in_array, 0);
}

// Picks the reader by the first byte; the caller owns the result. `depth` counts the arrays and
// dictionaries already open around this object.
PdfObject* PdfContentSyntaxParser::ReadNested(bool allow_nesting, bool in_array, int depth) {
  if (!SkipWhiteSpace()) return nullptr;
  const uint8_t byte = data_[position_];
  if (byte == '(') {
    ++position_;
    return new PdfString(ReadLiteralString());
  }
  if (byte == '<') {
    ++position_;
    if (position_ < size_ && data_[position_] == '<') {
      ++position_;
      return ReadDictionary(depth + 1);
    }
    return new PdfString(ReadHexString(), true);
  }
  if (byte == '[') {
    ++position_;
    // The '[' is already consumed, so the caller can go on with the inner elements.
    if (in_array && !allow_nesting) return nullptr;
    return ReadArray(allow_nesting, depth + 1);
  }
  if (IsDelimiter(byte) && byte != '/') {
    // Consumed although it yields nothing, so that a caller's loop gets past it.
    ++position_;
    return nullptr;
  }
  ReadWord();
  const ByteStringView word = GetWord();
  if (IsNumberWord(word)) return new PdfNumber(word);
  if (word_[0] == '/') return new PdfName(NameOf(word));
  return KeywordObject(word);
}

PdfObject* PdfContentSyntaxParser::ReadArray(bool allow_nesting, int depth) {
  if (depth > kMaxNesting) return nullptr;
  ObjectHolder array(new PdfArray());
  if (!array) return nullptr;
  // '[' dropped inside an operand array: their ']' are dropped as well, so
  // that the inner elements join the outer array.
  int dropped_opens = 0;
  while (SkipWhiteSpace()) {
    const uint8_t byte = data_[position_];
    if (byte == ']') {
      ++position_;
      // Without nesting, "[1 [2 3] 4]" gives 1 2 3 4: the inner '[' raises the count to 1, the
      // first ']' lowers it to 0 and the second ends the array.
      if (dropped_opens == 0) return array.release();
      --dropped_opens;
      continue;
    }
    if (byte == '[' && !allow_nesting) {
      ++position_;
      ++dropped_opens;
      continue;
    }
    // Remembered to tell a failed "<<" from other null results: a keyword or stray delimiter is
    // merely skipped.
    const uint32_t start = position_;
    PdfObject* element = ReadNested(allow_nesting, true, depth);
    if (element) {
      static_cast<PdfArray*>(array.get())->Add(element);
    } else if (byte == '[' || (byte == '<' && position_ > start + 1 && data_[start + 1] == '<')) {
      // A nested array or dictionary that could not be read spoils the array.
      return nullptr;
    }
  }
  // Data that ends before the ']' still yields the elements read so far.
  return array.release();
}

PdfObject* PdfContentSyntaxParser::ReadDictionary(int depth) {
  if (depth > kMaxNesting) return nullptr;
  ObjectHolder dict(new PdfDictionary());
  if (!dict) return nullptr;
  while (SkipWhiteSpace()) {
    if (data_[position_] == '>') {
      ++position_;
      // A single '>' closes the dictionary as well.
      if (position_ < size_ && data_[position_] == '>') ++position_;
      return dict.release();
    }
    if (data_[position_] != '/') return nullptr;
    ReadWord();
    const ByteString key = NameOf(GetWord());
    // Arrays nest normally in here, even when the operand array outside is being flattened. A key
    // without a readable value, as in "/A >>", discards the dictionary.
    PdfObject* value = ReadNested(true, false, depth);
    if (!value) return nullptr;
    static_cast<PdfDictionary*>(dict.get())->SetAt(key, value);
  }
  return dict.release();
}

ByteString PdfContentSyntaxParser::ReadLiteralString() {
  int depth = 1;
  ByteBuffer bytes;
  while (position_ < size_) {
    const uint8_t byte = data_[position_++];
    // Balanced parentheses belong to the string: "(a(b)c)" gives a(b)c, with the depth going 1, 2,
    // 1, 0. Escaped ones are read further down and do not count.
    if (byte == ')' && --depth == 0) break;
    if (byte == '(') ++depth;
    if (byte != '\\') {
      bytes.push_back(static_cast<char>(byte));
      continue;
    }
    if (position_ >= size_) break;
    const uint8_t escaped = data_[position_++];
    const int control = PdfStringLetterEscape(escaped);
    if (control >= 0) {
      bytes.push_back(static_cast<char>(control));
      continue;
    }
    switch (escaped) {
      case '\r':
        // A backslash before a line end joins the lines and adds no byte; CR LF counts as one line
        // end.
        if (position_ < size_ && data_[position_] == '\n') ++position_;
        break;
      case '\n':
        break;
      default:
        if (escaped >= '0' && escaped <= '7') {
          int value = escaped - '0';
          for (int digits = 1; digits < 3 && position_ < size_ && data_[position_] >= '0' &&
                               data_[position_] <= '7';
               ++digits) {
            // One to three octal digits: \053 gives 5, then 5 * 8 + 3 = 43, a '+'. The cast below
            // keeps the low byte, so \777 (511) becomes 255.
            value = value * 8 + (data_[position_++] - '0');
          }
          bytes.push_back(static_cast<char>(value));
        } else {
          bytes.push_back(static_cast<char>(escaped));
        }
    }
  }
  return ToByteString(bytes);
}

ByteString PdfContentSyntaxParser::ReadHexString() {
  ByteBuffer bytes;
  // The first digit of a pair while it waits for the second, or -1.
  int high = -1;
  while (position_ < size_) {
    const uint8_t byte = data_[position_++];
    if (byte == '>') break;
    if (!IsHexDigit(byte)) continue;
    if (high < 0) {
      high = HexDigitValue(byte);
    } else {
      bytes.push_back(static_cast<char>(high * 16 + HexDigitValue(byte)));
      high = -1;
    }
  }
  // An odd last digit is paired with 0: "<4A7>" gives the bytes 4A 70.
  if (high >= 0) bytes.push_back(static_cast<char>(high * 16));
  return ToByteString(bytes);
}
