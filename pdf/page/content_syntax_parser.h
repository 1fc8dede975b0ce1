// The reader of content streams: cuts content bytes into numbers, names,
// keywords and objects (strings, arrays, dictionaries, booleans, null).
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/byte_string_view.h"
#include "base/memory_manager.h"

class PdfObject;

class PdfContentSyntaxParser {
 public:
  enum ElementKind { kEndOfData = 0, kNumber = 1, kKeyword = 2, kName = 3, kObject = 4 };
  // Words longer than this are cut to it.
  static constexpr uint32_t kMaxWordSize = 256;
  // Arrays and dictionaries nested deeper than this are discarded whole, as
  // malformed ones are, so that no content exhausts the stack.
  static constexpr int kMaxNesting = 64;

  // The data must outlive the reader.
  PdfContentSyntaxParser(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}
  ~PdfContentSyntaxParser();
  PdfContentSyntaxParser(const PdfContentSyntaxParser&) = delete;
  PdfContentSyntaxParser& operator=(const PdfContentSyntaxParser&) = delete;

  ElementKind GetNextElement();
  // The word of the last number, keyword or name (a name with its '/').
  ByteStringView GetWord() const { return ByteStringView(word_, word_size_); }
  // The object of the last kObject element; the caller may take it.
  PdfObject* GetObject() const { return object_; }
  PdfObject* TakeObject();

  // One object in content syntax; null for a keyword, a malformed array or
  // dictionary, or at the end. With `allow_nesting` false an array inside
  // an array is refused (its elements join the outer one).
  PdfObject* ReadObject(bool allow_nesting, bool in_array);

  uint32_t GetPosition() const { return position_; }
  void SetPosition(uint32_t position) { position_ = position < size_ ? position : size_; }
  const uint8_t* GetData() const { return data_; }
  uint32_t GetSize() const { return size_; }

 private:
  // Moves past white space and comments; false at the end.
  bool SkipWhiteSpace();
  // Reads a word into the word buffer (a delimiter other than '/' gives an
  // empty word that is not consumed).
  void ReadWord();
  PdfObject* ReadNested(bool allow_nesting, bool in_array, int depth);
  PdfObject* ReadArray(bool allow_nesting, int depth);
  PdfObject* ReadDictionary(int depth);
  ByteString ReadLiteralString();
  ByteString ReadHexString();

  const uint8_t* data_;
  uint32_t size_;
  uint32_t position_ = 0;
  char word_[kMaxWordSize + 1] = {};
  uint32_t word_size_ = 0;
  PdfObject* object_ = nullptr;  // owned
};
