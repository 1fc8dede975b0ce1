// Cross-reference streams: rows of W-sized big-endian fields for the object
// numbers that Index lists.
#include <algorithm>
#include <memory>

#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_stream_accessor.h"

namespace {

// The widest field a row may have: 8 bytes fill a 64-bit value.
constexpr int32_t kMaxFieldWidth = 8;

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

PdfStream* PdfParser::ParseXrefStream(uint32_t offset, uint32_t& prev) {
  std::unique_ptr<PdfObject, PdfObjectRelease> object(
      ParseIndirectObjectAt(nullptr, offset, 0, nullptr));
  PdfStream* stream = object ? object->AsStream() : nullptr;
  const PdfDictionary* dict = stream ? stream->GetDict() : nullptr;
  if (!dict) return nullptr;
  const int32_t prev_value = dict->GetInteger("Prev");
  if (prev_value < 0 || SectionSize(dict) == 0) return nullptr;
  AddObjectStart(offset);
  prev = static_cast<uint32_t>(prev_value);
  object.release();
  return stream;
}

bool PdfParser::LoadXrefStreamAt(uint32_t offset) {
  uint32_t prev = 0;
  std::unique_ptr<PdfObject, PdfObjectRelease> stream(ParseXrefStream(offset, prev));
  if (!stream) return false;
  PdfObject* copy = CopyOf(*stream->GetDict());
  if (!copy) return false;
  older_trailers_.push_back(copy->AsDictionary());
  return ReadXrefStreamRows(stream->AsStream(), false);
}

bool PdfParser::ReadXrefStreamRows(const PdfStream* stream, bool replace) {
  const PdfDictionary* dict = stream->GetDict();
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
    const int64_t count = index ? index->GetInteger(2 * pair + 1) : SectionSize(dict);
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
      const uint64_t field3 = ReadField(row + widths[0] + widths[1], widths[2]);
      if (!ReadStreamEntry(objnum, type, field2, field3, replace)) return false;
    }
  }
  return true;
}

bool PdfParser::ReadStreamEntry(uint32_t objnum, uint64_t type, uint64_t field2, uint64_t field3,
                                bool replace) {
  // For an object in the file, field 3 is its generation, as in a classic
  // table: references to it name that generation.
  const auto generation = static_cast<uint16_t>(std::min<uint64_t>(field3, UINT16_MAX));
  const uint8_t current = entries_.GetType(objnum);
  if (current == kPdfXrefObjectStream) {
    // Marked by a member: the stream keeps its mark and takes the newest
    // offset its own rows give.
    if (type == kPdfXrefInFile && (replace || entries_.GetOffset(objnum) == 0) &&
        field2 <= UINT32_MAX) {
      entries_.Set(objnum, kPdfXrefObjectStream, static_cast<uint32_t>(field2), generation);
      AddObjectStart(static_cast<uint32_t>(field2));
    }
    return true;
  }
  // Sections are read oldest first and replace what older ones set; the
  // stream of a classic section only fills what its table left free.
  if (current != kPdfXrefFree && !replace) return true;
  switch (type) {
    case kPdfXrefInFile:
      // An offset past 32 bits is no place in this file: the entry stays free.
      if (field2 > UINT32_MAX) return true;
      entries_.Set(objnum, kPdfXrefInFile, static_cast<uint32_t>(field2), generation);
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
