// Keyword searches forwards and backwards.
#include <algorithm>
#include <cstring>

#include "base/pdf_char_class.h"
#include "pdf/core/pdf_syntax_parser.h"
#include "pdf/core/word_matcher.h"

namespace {

bool IsWordByte(uint8_t byte) {
  const PdfCharClass byte_class = GetPdfCharClass(byte);
  return byte_class == PdfCharClass::kRegular || byte_class == PdfCharClass::kNumeric;
}

}  // namespace

static_assert(PdfSyntaxParser::kMaxSearchWordLength == WordMatcher::kMaxLength);

// The byte after the word and the byte before it must both fail IsWordByte, so "obj" inside
// "endobj" is refused because of the "d" before it. A byte that cannot be read, as at the end of
// the file, counts as a boundary. The word must not be empty, because word[0] is read; callers get
// here only after WordMatcher::Init has refused empty words.
bool PdfSyntaxParser::IsWholeWordAt(ByteStringView word, uint64_t start) {
  uint8_t byte;
  if (ByteAt(start + word.GetLength(), true, byte) && IsWordByte(byte)) return false;
  // A word that starts with a delimiter or white space may follow anything.
  if (!IsWordByte(word[0]) || start <= header_offset_) return true;
  return !(ByteAt(start - 1, false, byte) && IsWordByte(byte));
}

// Returns the absolute file offset of the first match, or -1, and does not set position_. The end
// is exclusive and applies to the word's last byte, so a word that straddles it is not found.
int64_t PdfSyntaxParser::ScanForward(ByteStringView word, bool whole_word, uint64_t start,
                                     uint64_t end) {
  WordMatcher matcher;
  if (!matcher.Init(word, false)) return -1;
  end = std::min<uint64_t>(end, file_size_);
  uint8_t byte;
  for (uint64_t offset = start; offset < end && ByteAt(offset, true, byte); ++offset) {
    if (!matcher.Feed(byte)) continue;
    // The offset is that of the word's last byte: for "obj" ending at offset 12 the match starts
    // at 12 + 1 - 3 = 10.
    const uint64_t match = offset + 1 - matcher.length();
    if (!whole_word || IsWholeWordAt(word, match)) return static_cast<int64_t>(match);
  }
  return -1;
}

bool PdfSyntaxParser::SearchWord(ByteStringView word, bool whole_word, bool forward,
                                 uint32_t limit) {
  const uint64_t start = AbsolutePosition();
  if (forward) {
    // A limit of 0 means no limit; ScanForward then clips the end to the file size.
    const uint64_t end = limit ? start + limit : UINT64_MAX;
    const int64_t match = ScanForward(word, whole_word, start, end);
    if (match < 0) return false;
    position_ = static_cast<uint32_t>(match - header_offset_);
    return true;
  }

  WordMatcher matcher;
  if (!matcher.Init(word, true)) return false;
  // Backwards from the position's byte, never before the header.
  const uint64_t lowest = limit && position_ > limit ? start - limit + 1 : header_offset_;
  uint8_t byte;
  // The counter stays one above the byte to be read, so the unsigned value cannot wrap below zero
  // when lowest is 0. With position 100, limit 10 and no header offset, lowest is 91 and the bytes
  // 100 down to 91 are read.
  for (uint64_t offset = start + 1; offset > lowest;) {
    --offset;
    if (!ByteAt(offset, false, byte)) continue;
    // Fed backwards, the matcher completes on the word's first byte, so the offset is already the
    // start of the match.
    if (matcher.Feed(byte) && (!whole_word || IsWholeWordAt(word, offset))) {
      position_ = static_cast<uint32_t>(offset - header_offset_);
      return true;
    }
  }
  return false;
}

// The words are separated by NUL bytes. The result is the index of the word whose occurrence ends
// first, with position_ at its first byte; when two end on the same byte, the one listed earlier
// wins. Empty pieces take no index, so in "a", "", "b" the last word is 1. On -1 the position
// stays unchanged.
int32_t PdfSyntaxParser::SearchMultiWord(ByteStringView words, bool whole_word, uint32_t limit) {
  WordMatcher matchers[kMaxSearchWords];
  ByteStringView texts[kMaxSearchWords];
  int count = 0;
  for (int32_t begin = 0; begin < words.GetLength();) {
    const auto* nul = static_cast<const uint8_t*>(
        std::memchr(words.GetPtr() + begin, 0, words.GetLength() - begin));
    const int32_t end = nul ? static_cast<int32_t>(nul - words.GetPtr()) : words.GetLength();
    if (end > begin) {
      if (count == kMaxSearchWords) return -1;
      texts[count] = ByteStringView(words.GetPtr() + begin, end - begin);
      if (!matchers[count].Init(texts[count], false)) return -1;
      ++count;
    }
    begin = end + 1;
  }

  const uint64_t start = AbsolutePosition();
  const uint64_t end = limit ? std::min<uint64_t>(start + limit, file_size_) : file_size_;
  uint8_t byte;
  for (uint64_t offset = start; offset < end && ByteAt(offset, true, byte); ++offset) {
    for (int i = 0; i < count; ++i) {
      if (!matchers[i].Feed(byte)) continue;
      const uint64_t match = offset + 1 - matchers[i].length();
      if (whole_word && !IsWholeWordAt(texts[i], match)) continue;
      position_ = static_cast<uint32_t>(match - header_offset_);
      return i;
    }
  }
  return -1;
}

// Returns the distance from the current position to the tag and leaves position_ just after it.
// From 100, with a nine-byte tag at 120, it returns 20 and moves to 129.
int64_t PdfSyntaxParser::FindTag(ByteStringView word, uint32_t limit) {
  const uint64_t start = AbsolutePosition();
  const int64_t match = limit ? ScanForward(word, false, start, start + limit)
                              : FindTagUnlimited(word, start);
  if (match < 0) {
    const uint64_t end = limit ? std::min<uint64_t>(start + limit, file_size_) : file_size_;
    // A failed search moves to the end of the searched range, but not backwards if the position
    // was already beyond it.
    position_ = static_cast<uint32_t>(std::max<uint64_t>(end, start) - header_offset_);
    return -1;
  }
  position_ = static_cast<uint32_t>(match + word.GetLength() - header_offset_);
  return match - static_cast<int64_t>(start);
}

// Remembers the last word, where its search started and what it found. The first match from
// memo.start is also the first from any later start up to that match: with a search from 100 that
// found 500, a search from 300 is answered at once, while one from 501 scans again.
int64_t PdfSyntaxParser::FindTagUnlimited(ByteStringView word, uint64_t start) {
  TagMemo& memo = tag_memo_;
  const bool same_word =
      memo.word_length == static_cast<uint32_t>(word.GetLength()) && memo.word_length > 0 &&
      std::memcmp(memo.word, word.GetPtr(), memo.word_length) == 0;
  if (same_word && start >= memo.start &&
      (memo.match < 0 || start <= static_cast<uint64_t>(memo.match))) {
    return memo.match;
  }
  int64_t match;
  // For a nine-byte word and memo.start 100 the scan ends before 108, so the last match it can
  // find covers bytes 99 to 107. If there is none, the remembered answer holds for the earlier
  // start too.
  if (same_word && start < memo.start) {
    // Only a match that begins before the remembered stretch can differ.
    match = ScanForward(word, false, start, memo.start + word.GetLength() - 1);
    if (match < 0) match = memo.match;
  } else {
    match = ScanForward(word, false, start, file_size_);
  }
  if (static_cast<uint32_t>(word.GetLength()) <= kMaxSearchWordLength) {
    std::memcpy(memo.word, word.GetPtr(), word.GetLength());
    memo.word_length = static_cast<uint32_t>(word.GetLength());
    memo.start = start;
    memo.match = match;
  }
  return match;
}
