// Classic cross-reference sections: "xref", subsections of 20-byte entries,
// "trailer" and its dictionary.
#include <algorithm>

#include "pdf/core/parser_numbers.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parse_context.h"
#include "pdf/core/pdf_parser.h"

namespace {

constexpr uint32_t kEntrySize = 20;
// Entries are read this many at a time.
constexpr uint32_t kEntriesPerBlock = 1024;

}  // namespace

// Gives 0 for a Size that is missing, not a number, below 1 or over the limit, and the code that
// opens a section takes 0 as failure. The negated comparison refuses NaN too. A fraction is cut
// off: 7.9 gives 7.
uint32_t PdfParser::SectionSize(const PdfDictionary* trailer) {
  const PdfObject* size = trailer->GetElement("Size");
  const PdfNumber* number = size ? size->AsNumber() : nullptr;
  if (!number) return 0;
  const float value = number->GetFloat();
  if (!(value >= 1) || value > PdfXrefEntries::kMaxObjNum) return 0;
  return static_cast<uint32_t>(value);
}

// Runs twice for a section of the chain: first with skip_entries, to step over the subsections and
// stop before the trailer, then to store the entries once the whole chain is known.
bool PdfParser::ReadXrefTable(uint32_t offset, uint32_t xref_stream_offset, bool skip_entries,
                              bool oldest) {
  syntax_.SetPosition(offset);
  if (syntax_.GetNextWord() != "xref") return false;
  AddObjectStart(offset);
  if (xref_stream_offset) AddObjectStart(xref_stream_offset);

  for (bool first_subsection = true;; first_subsection = false) {
    const uint32_t word_position = syntax_.GetPosition();
    bool is_number = false;
    const ByteString first_word = syntax_.GetNextWord(is_number);
    if (!is_number) {
      // The trailer follows.
      syntax_.SetPosition(word_position);
      // The table's own entries are stored by now, so the stream's rows, loaded without replacing,
      // fill only numbers still free.
      return !xref_stream_offset || LoadXrefStreamAt(xref_stream_offset);
    }
    uint64_t first = 0;
    if (!ParseUnsignedWord(first_word, PdfXrefEntries::kMaxObjNum, first)) return false;
    // Some writers head their first table "1 n" while listing entries from 0.
    if (oldest && first_subsection) first = 0;

    bool count_is_number = false;
    uint64_t count = 0;
    const ByteString count_word = syntax_.GetNextWord(count_is_number);
    if (!count_is_number || !ParseUnsignedWord(count_word, PdfXrefEntries::kMaxCount, count)) {
      return false;
    }
    if (first + count > PdfXrefEntries::kMaxCount) return false;
    // Entries are read as raw fixed-size blocks, so the position must be at the first entry's
    // first byte.
    syntax_.SkipWhite();
    const uint32_t entries_start = syntax_.GetPosition();
    // The min keeps the subtraction from wrapping. With 50 bytes left only 2 entries fit, so a
    // count of 3 fails before the entry list grows for it.
    const uint32_t bytes_left = FileLength() - std::min(FileLength(), entries_start);
    if (count > bytes_left / kEntrySize) return false;

    if (!skip_entries && !ReadXrefEntries(static_cast<uint32_t>(first),
                                          static_cast<uint32_t>(count))) {
      return false;
    }
    // Counted from the start of the entries, because the skipping pass has not moved over them.
    syntax_.SetPosition(entries_start + static_cast<uint32_t>(count) * kEntrySize);
  }
}

bool PdfParser::ReadXrefEntries(uint32_t first, uint32_t count) {
  if (!entries_.Grow(first + count)) return false;
  uint8_t block[kEntriesPerBlock * kEntrySize];
  for (uint32_t done = 0; done < count;) {
    const uint32_t batch = std::min(count - done, kEntriesPerBlock);
    if (!syntax_.ReadBlock(block, batch * kEntrySize)) return false;
    for (uint32_t i = 0; i < batch; ++i) {
      const uint8_t* entry = block + i * kEntrySize;
      const uint32_t objnum = first + done + i;
      if (entry[17] == 'f') {
        // Stored rather than passed over: an older section may have set this number, and the newer
        // one frees it.
        entries_.Set(objnum, kPdfXrefFree, 0, 0);
        continue;
      }
      bool all_digits = false;
      const uint64_t offset = ParseEntryField(entry, 10, all_digits);
      // A zero offset passes only when written in digits; any other field that yields 0 fails the
      // whole table.
      if (offset == 0 && !all_digits) return false;
      const uint64_t generation = ParseEntryField(entry + 11, 5, all_digits);
      if (offset > UINT32_MAX) {
        // Not an offset this file can hold: the object stays unknown.
        entries_.Set(objnum, kPdfXrefFree, 0, 0);
        continue;
      }
      // Five digits can reach 99999, which is stored as 65535.
      entries_.Set(objnum, kPdfXrefInFile, static_cast<uint32_t>(offset),
                   static_cast<uint16_t>(std::min<uint64_t>(generation, UINT16_MAX)));
      AddObjectStart(static_cast<uint32_t>(offset));
    }
    done += batch;
  }
  return true;
}

// Expects the parser where the skipping pass of ReadXrefTable left it. The caller owns the result;
// an object of another type is released here.
PdfDictionary* PdfParser::ReadTrailer() {
  if (syntax_.GetNextWord() != "trailer") return nullptr;
  PdfParseContext context;
  context.flags = kPdfParseNoStream;
  PdfObject* object = syntax_.GetObject(nullptr, 0, 0, &context);
  PdfDictionary* trailer = object ? object->AsDictionary() : nullptr;
  if (!trailer) PdfObject::Release(object);
  return trailer;
}
