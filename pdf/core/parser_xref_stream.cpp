// Cross-reference streams: rows of W-sized big-endian fields for the object
// numbers that Index lists, older streams through Prev.
#include <algorithm>
#include <memory>

#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_stream_accessor.h"

namespace {

// The widest field a row may have: 8 bytes fill a 64-bit value.
constexpr int32_t kMaxFieldWidth = 8;

struct ReleaseObject {
  void operator()(PdfObject* object) const { PdfObject::Release(object); }
};

uint64_t ReadField(const uint8_t* bytes, int32_t width) {
  uint64_t value = 0;
  for (int32_t i = 0; i < width; ++i) value = value << 8 | bytes[i];
  return value;
}

// The three field widths; false when W is missing, short, out of range or
// all zero.
bool ReadWidths(const PdfDictionary* dict, int32_t widths[3]) {
  const PdfArray* w = dict->GetArray("W");
  if (!w || w->GetCount() < 3) return false;
  int32_t sum = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    widths[i] = w->GetInteger(i);
    if (widths[i] < 0 || widths[i] > kMaxFieldWidth) return false;
    sum += widths[i];
  }
  return sum > 0;
}

}  // namespace

bool PdfParser::LoadXrefStreamChain(uint32_t offset) {
  uint32_t prev = 0;
  if (!LoadXrefStreamAt(offset, prev, true)) return false;
  OffsetSet visited{offset};
  while (prev != 0) {
    // A Prev that leads back would be followed forever.
    if (!visited.insert(prev).second) return false;
    if (!LoadXrefStreamAt(prev, prev, false)) return false;
  }
  object_streams_.InitHashTable(101, true);
  xref_stream_ = true;
  return true;
}

bool PdfParser::LoadXrefStreamAt(uint32_t offset, uint32_t& prev, bool main) {
  std::unique_ptr<PdfObject, ReleaseObject> object(
      ParseIndirectObjectAt(nullptr, offset, 0, nullptr));
  const PdfStream* stream = object ? object->AsStream() : nullptr;
  const PdfDictionary* dict = stream ? stream->GetDict() : nullptr;
  if (!dict) return false;
  AddObjectStart(offset);

  const int32_t prev_value = dict->GetInteger("Prev");
  const uint32_t size = SectionSize(dict);
  if (prev_value < 0 || size == 0) return false;
  prev = static_cast<uint32_t>(prev_value);
  PdfObject* copy = dict->Clone(false);
  if (!copy) return false;
  if (main) {
    PdfObject::Release(trailer_);
    trailer_ = copy->AsDictionary();
    if (!entries_.Reset(size)) return false;
  } else {
    older_trailers_.push_back(copy->AsDictionary());
  }

  int32_t widths[3];
  if (!ReadWidths(dict, widths)) return false;
  const uint32_t row_size = static_cast<uint32_t>(widths[0] + widths[1] + widths[2]);

  PdfStreamAccessor accessor;
  accessor.LoadAllData(stream, false, 0, false);
  const uint8_t* row = accessor.GetData();
  // Rows stop where the data does, whatever Index claims.
  uint64_t rows_left = row ? accessor.GetSize() / row_size : 0;

  const PdfArray* index = dict->GetArray("Index");
  const uint32_t pair_count = index ? index->GetCount() / 2 : 1;
  for (uint32_t pair = 0; pair < pair_count && rows_left > 0; ++pair) {
    const int64_t first = index ? index->GetInteger(2 * pair) : 0;
    const int64_t count = index ? index->GetInteger(2 * pair + 1) : size;
    if (count <= 0) continue;
    const uint64_t rows = std::min<uint64_t>(static_cast<uint64_t>(count), rows_left);
    rows_left -= rows;
    if (first < 0 || first + count > entries_.GetCount()) {
      // Entries we do not have: their rows are passed over.
      row += rows * row_size;
      continue;
    }
    for (uint64_t i = 0; i < rows; ++i, row += row_size) {
      const uint32_t objnum = static_cast<uint32_t>(first + i);
      const uint64_t type = widths[0] ? ReadField(row, widths[0]) : uint64_t{kPdfXrefInFile};
      const uint64_t field2 = ReadField(row + widths[0], widths[1]);
      if (!ReadStreamEntry(objnum, type, field2)) return false;
    }
  }
  return true;
}

bool PdfParser::ReadStreamEntry(uint32_t objnum, uint64_t type, uint64_t field2) {
  const uint8_t current = entries_.GetType(objnum);
  if (current == kPdfXrefObjectStream) {
    // Marked by a member before its own row: only the newest offset counts.
    if (type == kPdfXrefInFile && entries_.GetOffset(objnum) == 0 && field2 <= UINT32_MAX) {
      entries_.SetOffset(objnum, static_cast<uint32_t>(field2));
      AddObjectStart(static_cast<uint32_t>(field2));
    }
    return true;
  }
  // Set by a newer section.
  if (current != kPdfXrefFree) return true;
  switch (type) {
    case kPdfXrefInFile:
      // An offset past 32 bits is no place in this file: the entry stays free.
      if (field2 > UINT32_MAX) return true;
      entries_.Set(objnum, kPdfXrefInFile, static_cast<uint32_t>(field2), 0);
      AddObjectStart(static_cast<uint32_t>(field2));
      return true;
    case kPdfXrefCompressed: {
      if (field2 >= entries_.GetCount()) return false;
      const auto stream_objnum = static_cast<uint32_t>(field2);
      entries_.Set(objnum, kPdfXrefCompressed, stream_objnum, 0);
      const uint8_t stream_type = entries_.GetType(stream_objnum);
      if (stream_type == kPdfXrefFree || stream_type == kPdfXrefInFile) {
        entries_.SetType(stream_objnum, kPdfXrefObjectStream);
      }
      return true;
    }
    default:  // free, or a type this reader does not know
      return true;
  }
}
