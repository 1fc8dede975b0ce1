/*
 * Decodes an object stream once into a buffer of its own, reads the number and offset pairs at its
 * start, and then answers lookups by binary search. The constructor does all the reading; later
 * calls change nothing. Members stay in stream order because an object ends where the next one
 * begins, so a separate index list is sorted by number.
 */
#include "pdf/core/object_stream_data.h"

#include <algorithm>

#include "base/pdf_memory_file_read.h"
#include "pdf/core/parser_numbers.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/core/pdf_syntax_parser.h"
#include "pdf/core/xref_entries.h"

PdfObjectStreamData::PdfObjectStreamData(const PdfStream* stream) {
  if (!stream) return;
  PdfStreamAccessor accessor;
  accessor.LoadAllData(stream, false, 0, false);
  // Owned here: the stream may be deleted from its table while we live.
  size_ = accessor.GetSize();
  data_ = accessor.DetachData();
  if (!data_) {
    size_ = 0;
    return;
  }
  const PdfDictionary* dict = stream->GetDict();
  const int32_t count = dict ? dict->GetInteger("N") : 0;
  const int32_t first = dict ? dict->GetInteger("First") : 0;
  if (count <= 0 || first < 0) return;
  first_ = static_cast<uint32_t>(first);
  ReadMembers(static_cast<uint32_t>(count));
}

PdfObjectStreamData::~PdfObjectStreamData() { MemFree(data_); }

void PdfObjectStreamData::ReadMembers(uint32_t count) {
  auto* file = new PdfMemoryFileRead(data_, size_);
  if (!file) {
    out_of_memory_ = true;
    return;
  }
  PdfSyntaxParser parser;
  parser.InitParser(file, 0);
  // N comes from the file: the pairs end where the numbers do.
  for (uint32_t i = 0; i < count; ++i) {
    bool is_number = false;
    const ByteString objnum_word = parser.GetNextWord(is_number);
    if (!is_number) break;
    const ByteString offset_word = parser.GetNextWord(is_number);
    if (!is_number) break;
    uint64_t objnum = 0;
    uint64_t offset = 0;
    // Both words are consumed before this test, so a pair with an unusable value is dropped and
    // the next pair is still read in step.
    if (ParseUnsignedWord(objnum_word, PdfXrefEntries::kMaxObjNum, objnum) && objnum > 0 &&
        ParseUnsignedWord(offset_word, UINT32_MAX, offset)) {
      members_.push_back({static_cast<uint32_t>(objnum), static_cast<uint32_t>(offset)});
    }
  }
  file->Release();

  by_number_.resize(members_.size());
  // Indices are sorted instead of members: numbers 12, 5, 9 give the index order 1, 2, 0.
  for (uint32_t i = 0; i < by_number_.size(); ++i) by_number_[i] = i;
  // Stable: a number listed twice finds its first pair.
  std::stable_sort(by_number_.begin(), by_number_.end(), [this](uint32_t a, uint32_t b) {
    return members_[a].objnum < members_[b].objnum;
  });
}

bool PdfObjectStreamData::Find(uint32_t objnum, uint64_t& start, uint64_t& end) const {
  const auto it = std::lower_bound(
      by_number_.begin(), by_number_.end(), objnum,
      [this](uint32_t index, uint32_t wanted) { return members_[index].objnum < wanted; });
  if (it == by_number_.end() || members_[*it].objnum != objnum) return false;
  const uint32_t index = *it;
  start = uint64_t{first_} + members_[index].offset;
  // With First 20 and offsets 0 and 15, the first object spans 20 to 35 and the second runs to the
  // data's end. The sums are 64-bit so large offsets cannot wrap. Offsets are not checked for
  // rising order, so the end may lie before the start.
  end = index + 1 < members_.size() ? uint64_t{first_} + members_[index + 1].offset : size_;
  return true;
}
