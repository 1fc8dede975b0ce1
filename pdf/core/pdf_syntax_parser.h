// Reads PDF syntax from a FileRead: a position (relative to the "%PDF"
// header), characters through a small buffer, words, objects, stream data
// after their dictionary, and keyword searches forwards and backwards.
// Strings and streams of encrypted files are decrypted here.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/memory_manager.h"

class FileRead;
class PdfCryptoHandler;
class PdfDictionary;
class PdfObject;
class PdfObjectTable;
class PdfStream;
struct PdfParseContext;

class PdfSyntaxParser : public ManagedObject {
 public:
  // Words longer than this are cut (the rest of the word is consumed).
  static constexpr uint32_t kMaxWordLength = 256;
  // Names are cut at this many bytes once decoded. Their words may be
  // longer, each byte written "#xx": a name a writer escaped reads back
  // whole.
  static constexpr uint32_t kMaxNameLength = kMaxWordLength - 1;
  static constexpr uint32_t kMaxNameWordLength = 1 + 3 * kMaxNameLength;
  // Arrays and dictionaries nested deeper than this read as null.
  static constexpr int kMaxNesting = 256;
  // Stream Lengths above this are refused.
  static constexpr uint32_t kMaxStreamLength = 0x40000000;
  // Longest word SearchWord, SearchMultiWord and FindTag look for, and most
  // words of one SearchMultiWord.
  static constexpr uint32_t kMaxSearchWordLength = 64;
  static constexpr int kMaxSearchWords = 16;

  PdfSyntaxParser();
  ~PdfSyntaxParser();
  PdfSyntaxParser(const PdfSyntaxParser&) = delete;
  PdfSyntaxParser& operator=(const PdfSyntaxParser&) = delete;

  // Reads `file` (not owned) with positions counted from `header_offset`.
  void InitParser(FileRead* file, uint32_t header_offset);

  uint32_t GetPosition() const { return position_; }
  void SetPosition(uint32_t position) { position_ = position; }
  FileRead* GetFile() const { return file_; }
  uint32_t GetHeaderOffset() const { return header_offset_; }
  // The size of the whole file, header offset included.
  uint32_t GetFileSize() const { return file_size_; }

  // Non-zero leaves stream data in the file; 0 reads it into memory.
  void SetKeepStreamsInFile(bool keep) { keep_streams_in_file_ = keep; }
  // The object whose stream data is read without decryption (0: the objects
  // read with number 0, such as cross-reference streams).
  void SetUnencryptedObjNum(uint32_t objnum) { unencrypted_objnum_ = objnum; }
  // Not owned; null for unencrypted files.
  void SetCryptoHandler(PdfCryptoHandler* crypto) { crypto_ = crypto; }
  PdfCryptoHandler* GetCryptoHandler() const { return crypto_; }

  // Set when an object, or stream data, could not be allocated, and kept
  // until the parser is given a file again. Once set, GetObject gives null
  // rather than an array, dictionary or stream short of a member; the owner
  // tests it to tell a lack of memory from an object the file lacks.
  bool OutOfMemory() const { return out_of_memory_; }
  void SetOutOfMemory() { out_of_memory_ = true; }

  // The byte at the position, which then moves on; false at the file end
  // (or when the file cannot be read there).
  bool GetNextChar(uint8_t& byte) {
    if (!ByteAt(AbsolutePosition(), true, byte)) return false;
    ++position_;
    return true;
  }
  // The byte at a position without moving.
  bool GetCharAt(uint32_t position, uint8_t& byte);
  // The same, refilling the buffer so that it ends at the position (for
  // backward scans).
  bool GetCharAtBackward(uint32_t position, uint8_t& byte);
  // `size` bytes at the position, which then moves past them.
  bool ReadBlock(uint8_t* buffer, uint32_t size);

  // The next word ("<<", ">>", a name with its slash, a delimiter, or a run
  // of regular bytes); empty at the file end.
  ByteString GetNextWord();
  ByteString GetNextWord(bool& is_number);
  // The next word as an integer; 0 when it is not a number.
  int32_t GetDirectNum();
  // The bodies of a literal string after "(" and a hex string after "<".
  ByteString ReadString();
  ByteString ReadHexString();
  // Moves just past the next end of line (LF, CR or CR LF).
  void ToNextLine();
  // Moves past white space and comments.
  void SkipWhite();

  // The object at the position; null for anything that does not start one.
  // Strings and streams are decrypted with `objnum` and `generation`. A
  // type-only context gets the type (PdfParseContext::type) and no object.
  PdfObject* GetObject(PdfObjectTable* table, uint32_t objnum, uint32_t generation,
                       PdfParseContext* context);
  // The stream whose dictionary was just read (the position after
  // "stream"); takes the dictionary on success, null otherwise. A Length
  // that is wrong is repaired and written back into the dictionary.
  PdfStream* ReadStream(PdfDictionary* dict, PdfParseContext* context, uint32_t objnum,
                        uint32_t generation);

  // Looks for the word from the position (forwards, or backwards from the
  // position's byte) within `limit` bytes (0: no limit); on success the
  // position is the match's start. A whole word must not touch a regular or
  // numeric byte on either side.
  bool SearchWord(ByteStringView word, bool whole_word, bool forward, uint32_t limit);
  // The index of the first of several words (separated by NUL bytes) to be
  // found forwards, -1 when none is within the limit; the position is then
  // the match's start.
  int32_t SearchMultiWord(ByteStringView words, bool whole_word, uint32_t limit);
  // The distance from the position to the next occurrence of the word
  // (within `limit` bytes, 0: no limit), the position left after it; -1 when
  // it is not found.
  int64_t FindTag(ByteStringView word, uint32_t limit);

  // Re-reads the dictionary of the stream object at `position` (its
  // references pointing into `table`) and points the stream at its data in
  // the file; false when no dictionary stands there.
  bool ReloadStreamAt(PdfObjectTable* table, uint32_t position, PdfStream* stream);

 private:
  // The stretch that the last unlimited FindTag scanned: a search for the
  // same word that starts inside it has the same answer, so a file of
  // thousands of streams with wrong Lengths is not scanned again for each.
  struct TagMemo {
    uint8_t word[kMaxSearchWordLength];
    uint32_t word_length = 0;  // 0: nothing remembered
    uint64_t start = 0;        // absolute offset where the scan began
    int64_t match = -1;        // absolute offset of the match; -1: none up to the file end
  };

  // The byte at an absolute offset, refilling the buffer forwards (from the
  // offset) or backwards (ending at it) when it lies outside.
  bool ByteAt(uint64_t offset, bool forward, uint8_t& byte) {
    // Unsigned: an offset before the buffer wraps to a large difference.
    if (offset - buffer_start_ < buffer_valid_) {
      byte = buffer_[offset - buffer_start_];
      return true;
    }
    return ReadByteAt(offset, forward, byte);
  }
  bool ReadByteAt(uint64_t offset, bool forward, uint8_t& byte);
  uint64_t AbsolutePosition() const { return uint64_t{header_offset_} + position_; }

  // Reads the next word into word_; `is_number` (may be null) when every
  // byte is numeric.
  void ReadWord(bool* is_number);
  ByteStringView WordView() const {
    return ByteStringView(word_, static_cast<int32_t>(word_length_));
  }
  bool WordIs(const char* text) const { return WordView() == ByteStringView(text); }
  // The name word_ holds ("/" and its text), decoded and cut to its limit.
  ByteString WordAsName() const;
  // The word as an integer, saturated to the int32 range.
  int32_t WordToInt() const;
  void SkipComment();
  // The object just allocated; a null one sets the out-of-memory state.
  PdfObject* Allocated(PdfObject* object) {
    if (!object) out_of_memory_ = true;
    return object;
  }

  PdfObject* ParseObject(PdfObjectTable* table, uint32_t objnum, uint32_t generation,
                         PdfParseContext* context, int depth);
  PdfObject* ParseNumberOrReference(PdfObjectTable* table, PdfParseContext* context);
  PdfObject* ParseArray(PdfObjectTable* table, uint32_t objnum, uint32_t generation, int depth);
  PdfObject* ParseDictionary(PdfObjectTable* table, uint32_t objnum, uint32_t generation,
                             PdfParseContext* context, int depth);
  // The Length stored in the dictionary (0 when absent or unreadable).
  int64_t StoredStreamLength(const PdfDictionary* dict) const;
  // The stream data of `length` bytes at the position, in memory or left in
  // the file; null when it cannot be read.
  PdfStream* MakeStream(PdfDictionary* dict, uint32_t length, bool decrypt, uint32_t objnum,
                        uint32_t generation);

  // The absolute offset of the first occurrence of the word lying wholly in
  // [start, end), -1 when there is none; a whole word must pass
  // IsWholeWordAt.
  int64_t ScanForward(ByteStringView word, bool whole_word, uint64_t start, uint64_t end);
  bool IsWholeWordAt(ByteStringView word, uint64_t start);
  // FindTag without a limit, answered from the memo where it can be.
  int64_t FindTagUnlimited(ByteStringView word, uint64_t start);

  uint32_t position_ = 0;
  bool keep_streams_in_file_ = false;
  uint32_t unencrypted_objnum_ = 0;
  FileRead* file_ = nullptr;
  uint32_t header_offset_ = 0;
  uint32_t file_size_ = 0;
  uint8_t* buffer_ = nullptr;
  uint32_t buffer_size_;
  uint64_t buffer_start_ = 0;  // absolute offset of buffer_[0]
  uint32_t buffer_valid_ = 0;  // bytes of the buffer that hold file data
  PdfCryptoHandler* crypto_ = nullptr;
  uint8_t word_[kMaxNameWordLength + 1];
  uint32_t word_length_ = 0;
  uint32_t word_start_ = 0;  // where the last word began
  TagMemo tag_memo_;
  bool out_of_memory_ = false;
};
