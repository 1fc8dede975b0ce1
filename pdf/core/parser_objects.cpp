// Objects on demand: parsed at their offset in the file or out of their
// object stream, and the questions answered without building them.
#include <algorithm>
#include <cstring>

#include "base/file_stream.h"
#include "base/pdf_memory_file_read.h"
#include "pdf/core/object_stream_data.h"
#include "pdf/core/parser_numbers.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"

namespace {

void* Key(uint32_t objnum) { return reinterpret_cast<void*>(uintptr_t{objnum}); }

}  // namespace

PdfObject* PdfParser::ParseIndirectObject(PdfObjectTable* table, uint32_t objnum,
                                          PdfParseContext* context) {
  PdfObject* object = nullptr;
  if (ParseEntry(table, objnum, context, object) || rebuilt_) return object;
  // The entry leads to another object or to none: the cross-reference data
  // is broken, as a missing root shows it to be. Rebuilt once, and asked
  // again; the parse that asked goes on where it stood.
  const uint32_t saved_position = syntax_.GetPosition();
  RebuildCrossRef();
  syntax_.SetPosition(saved_position);
  ParseEntry(table, objnum, context, object);
  return object;
}

bool PdfParser::ParseEntry(PdfObjectTable* table, uint32_t objnum, PdfParseContext* context,
                           PdfObject*& object) {
  object = nullptr;
  if (!entries_.Has(objnum)) return true;
  bool header_found = true;
  parsing_.push_back(objnum);
  switch (entries_.GetType(objnum)) {
    case kPdfXrefInFile:
    case kPdfXrefObjectStream:
      // Offset 0, the header, is how some writers list objects they never
      // wrote: nothing, and nothing broken.
      if (const uint32_t offset = entries_.GetOffset(objnum)) {
        object = ParseIndirectObjectAt(table, offset, objnum, context, header_found);
      }
      break;
    case kPdfXrefCompressed:
      object = ParseCompressedObject(table, objnum, context);
      break;
    default:
      break;
  }
  parsing_.pop_back();
  return header_found;
}

PdfObject* PdfParser::ParseIndirectObjectAt(PdfObjectTable* table, uint32_t offset, uint32_t objnum,
                                            PdfParseContext* context) {
  bool header_found = false;
  return ParseIndirectObjectAt(table, offset, objnum, context, header_found);
}

PdfObject* PdfParser::ParseIndirectObjectAt(PdfObjectTable* table, uint32_t offset, uint32_t objnum,
                                            PdfParseContext* context, bool& header_found) {
  header_found = false;
  const uint32_t saved_position = syntax_.GetPosition();
  syntax_.SetPosition(offset);
  PdfObject* object = nullptr;
  bool is_number = false;
  uint64_t found_objnum = 0;
  uint64_t generation = 0;
  const ByteString objnum_word = syntax_.GetNextWord(is_number);
  if (is_number && ParseUnsignedWord(objnum_word, UINT32_MAX, found_objnum) &&
      (objnum == 0 || found_objnum == objnum)) {
    const ByteString generation_word = syntax_.GetNextWord(is_number);
    if (is_number && ParseUnsignedWord(generation_word, UINT32_MAX, generation) &&
        syntax_.GetNextWord() == "obj") {
      header_found = true;
      object = syntax_.GetObject(table, objnum, static_cast<uint32_t>(generation), context);
    }
  }
  syntax_.SetPosition(saved_position);
  return object;
}

PdfObjectStreamData* PdfParser::GetObjectStream(uint32_t objnum) {
  void* cached = nullptr;
  if (object_streams_.Lookup(Key(objnum), cached)) return static_cast<PdfObjectStreamData*>(cached);
  // Asked for while the stream itself is being parsed (its Length stored
  // inside it): nothing yet, and nothing remembered.
  if (std::find(parsing_.begin(), parsing_.end(), objnum) != parsing_.end()) return nullptr;
  PdfObjectTable* table = document_ ? document_->GetTable() : nullptr;
  if (!table) return nullptr;
  const PdfObject* object = table->GetIndirectObject(objnum);
  // A stream that cannot be read is remembered as empty, so that its
  // members do not parse it again each.
  auto* data = new PdfObjectStreamData(object ? object->AsStream() : nullptr);
  if (!data || data->OutOfMemory()) syntax_.SetOutOfMemory();
  if (data) KeepObjectStream(objnum, data);
  return data;
}

void PdfParser::KeepObjectStream(uint32_t objnum, PdfObjectStreamData* data) {
  // A stream decoded before the file's keys were chosen is replaced.
  void*& kept = object_streams_[Key(objnum)];
  delete static_cast<PdfObjectStreamData*>(kept);
  kept = data;
}

PdfObject* PdfParser::ParseCompressedObject(PdfObjectTable* table, uint32_t objnum,
                                            PdfParseContext* context) {
  const PdfObjectStreamData* stream = GetObjectStream(entries_.GetOffset(objnum));
  return stream ? ParseStreamMember(*stream, table, objnum, context) : nullptr;
}

PdfObject* PdfParser::ParseStreamMember(const PdfObjectStreamData& stream, PdfObjectTable* table,
                                        uint32_t objnum, PdfParseContext* context) {
  uint64_t start = 0;
  uint64_t end = 0;
  if (!stream.Find(objnum, start, end) || start >= stream.GetSize()) return nullptr;
  auto* file = new PdfMemoryFileRead(stream.GetData(), stream.GetSize());
  if (!file) {
    syntax_.SetOutOfMemory();
    return nullptr;
  }
  PdfSyntaxParser parser;
  parser.InitParser(file, 0);
  parser.SetPosition(static_cast<uint32_t>(start));
  // Members of an object stream are never encrypted on their own.
  PdfObject* object = parser.GetObject(table, 0, 0, context);
  file->Release();
  if (parser.OutOfMemory()) syntax_.SetOutOfMemory();
  return object;
}

bool PdfParser::IsFormStream(uint32_t objnum, bool& is_form) {
  is_form = false;
  if (!entries_.Has(objnum)) return true;
  const uint8_t type = entries_.GetType(objnum);
  if (type == kPdfXrefFree || type == kPdfXrefCompressed) return true;
  const uint32_t offset = entries_.GetOffset(objnum);
  if (!std::binary_search(object_starts_.begin(), object_starts_.end(), offset)) return true;
  const auto next = std::upper_bound(object_starts_.begin(), object_starts_.end(), offset);
  if (next == object_starts_.end()) return false;

  const uint32_t saved_position = syntax_.GetPosition();
  syntax_.SetPosition(offset);
  static constexpr char kWords[] = "/Form\0stream";
  const int32_t found =
      syntax_.SearchMultiWord(ByteStringView(kWords, sizeof kWords - 1), true, *next - offset);
  syntax_.SetPosition(saved_position);
  is_form = found == 0;
  return true;
}

bool PdfParser::GetIndirectBinary(uint32_t objnum, uint8_t*& data, uint32_t& size) {
  data = nullptr;
  size = 0;
  if (!entries_.Has(objnum)) return false;
  const uint8_t type = entries_.GetType(objnum);
  const uint32_t offset = entries_.GetOffset(objnum);
  if (type == kPdfXrefCompressed) {
    const PdfObjectStreamData* stream = GetObjectStream(offset);
    uint64_t start = 0;
    uint64_t end = 0;
    if (!stream || !stream->Find(objnum, start, end)) return false;
    end = std::min<uint64_t>(end, stream->GetSize());
    // A next object listed before this one leaves no bytes.
    if (start >= end) return false;
    size = static_cast<uint32_t>(end - start);
    data = static_cast<uint8_t*>(MemAlloc(size));
    if (!data) return false;
    std::memcpy(data, stream->GetData() + start, size);
    return true;
  }
  if (type != kPdfXrefInFile && type != kPdfXrefObjectStream) return false;

  // Up to the next object start, and never past the file's end.
  const auto next = std::upper_bound(object_starts_.begin(), object_starts_.end(), offset);
  const uint32_t end = std::min(next == object_starts_.end() ? FileLength() : *next, FileLength());
  if (offset >= end) return false;
  size = end - offset;
  data = static_cast<uint8_t*>(MemAlloc(size));
  if (data && file_->ReadBlock(data, int64_t{syntax_.GetHeaderOffset()} + offset, size)) {
    return true;
  }
  MemFree(data);
  data = nullptr;
  size = 0;
  return false;
}

bool PdfParser::ReloadObject(PdfStream* stream) {
  const uint32_t objnum = stream->GetObjNum();
  if (!entries_.Has(objnum)) return false;
  const uint8_t type = entries_.GetType(objnum);
  const uint32_t offset = entries_.GetOffset(objnum);
  if ((type != kPdfXrefInFile && type != kPdfXrefObjectStream) || offset == 0) return false;
  const uint32_t saved_position = syntax_.GetPosition();
  const bool reloaded =
      syntax_.ReloadStreamAt(document_ ? document_->GetTable() : nullptr, offset, stream);
  syntax_.SetPosition(saved_position);
  return reloaded;
}

PdfArray* PdfParser::GetIDArray() {
  PdfObject* id = trailer_ ? trailer_->GetElement("ID") : nullptr;
  if (!id) return nullptr;
  if (PdfArray* array = id->AsArray()) return array;
  const PdfReference* reference = id->AsReference();
  if (!reference) return nullptr;
  // The file identifier is never encrypted, whatever handler is set by now.
  PdfCryptoHandler* crypto = syntax_.GetCryptoHandler();
  syntax_.SetCryptoHandler(nullptr);
  PdfObject* parsed = ParseIndirectObject(nullptr, reference->GetRefObjNum(), nullptr);
  syntax_.SetCryptoHandler(crypto);
  PdfArray* array = parsed ? parsed->AsArray() : nullptr;
  if (!array) {
    PdfObject::Release(parsed);
    return nullptr;
  }
  trailer_->SetAt("ID", array);
  return array;
}
