// What the scan of a damaged file cannot see by itself: the objects kept
// inside object streams (most objects of a file written since object
// streams exist), and the trailer of a file whose cross-reference data were
// streams, with no "trailer" keyword anywhere.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "pdf/core/object_stream_data.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parse_context.h"
#include "pdf/core/pdf_parser.h"

namespace {

using ObjectPointer = std::unique_ptr<PdfObject, PdfObjectRelease>;

enum class ObjectKind : uint8_t { kOther, kObjectStream, kCatalog };

constexpr char kCatalog[] = "/Catalog";

// Whether the bytes hold "/Catalog": only such members are parsed in the
// search for a lost root.
bool MayBeCatalog(const uint8_t* data, uint64_t start, uint64_t end) {
  const auto* first = reinterpret_cast<const char*>(data + start);
  const auto* last = reinterpret_cast<const char*>(data + end);
  return std::search(first, last, kCatalog, kCatalog + sizeof kCatalog - 1) != last;
}

bool IsCatalog(const PdfObject* object) {
  const PdfDictionary* dict = object ? object->AsDictionary() : nullptr;
  return dict && dict->GetString("Type") == "Catalog";
}

}  // namespace

void PdfParser::ClassifyRebuiltObjects() {
  rebuilt_object_streams_.clear();
  rebuilt_catalog_ = 0;
  // Every definition found, in file order: what a later update wrote
  // counts over what it replaced.
  Array<RebuiltDefinition> definitions;
  definitions.swap(later_definitions_);
  for (uint32_t objnum = 1; objnum < entries_.GetCount(); ++objnum) {
    if (entries_.GetType(objnum) == kPdfXrefInFile) {
      definitions.push_back({entries_.GetOffset(objnum), objnum, entries_.GetGeneration(objnum)});
    }
  }
  std::sort(definitions.begin(), definitions.end(),
            [](const RebuiltDefinition& a, const RebuiltDefinition& b) { return a.offset < b.offset; });

  // Only names are asked for here; and a cross-reference stream's
  // dictionary, kept as the trailer, is never encrypted.
  PdfCryptoHandler* crypto = syntax_.GetCryptoHandler();
  syntax_.SetCryptoHandler(nullptr);
  Array<ObjectKind> kinds(definitions.size(), ObjectKind::kOther);
  ObjectPointer newest_xref_stream;
  bool section_ended = false;
  for (size_t i = 0; i < definitions.size(); ++i) {
    const RebuiltDefinition& definition = definitions[i];
    PdfParseContext context;
    context.flags = kPdfParseNoStream;  // the dictionary, not the data
    ObjectPointer head(
        ParseIndirectObjectAt(nullptr, definition.offset, definition.objnum, &context));
    const PdfDictionary* dict = head ? head->AsDictionary() : nullptr;
    const ByteString type = dict ? dict->GetString("Type") : ByteString();
    if (type == "ObjStm") kinds[i] = ObjectKind::kObjectStream;
    if (type == "Catalog") kinds[i] = ObjectKind::kCatalog;
    if (section_ended && definition.generation >= entries_.GetGeneration(definition.objnum) &&
        entries_.GetType(definition.objnum) == kPdfXrefInFile) {
      entries_.Set(definition.objnum, kPdfXrefInFile, definition.offset, definition.generation);
    }
    // A linearized file's last stream may hold no more than Size: one that
    // names a root counts first.
    if (type == "XRef") {
      section_ended = true;
      if (dict->KeyExist("Root") || !newest_xref_stream ||
          !newest_xref_stream->GetDict()->KeyExist("Root")) {
        newest_xref_stream = std::move(head);
      }
    }
  }
  syntax_.SetCryptoHandler(crypto);

  for (size_t i = 0; i < definitions.size(); ++i) {
    const RebuiltDefinition& definition = definitions[i];
    // Only the definitions that count.
    if (entries_.GetOffset(definition.objnum) != definition.offset) continue;
    if (kinds[i] == ObjectKind::kObjectStream) rebuilt_object_streams_.push_back(definition.objnum);
    if (kinds[i] == ObjectKind::kCatalog) rebuilt_catalog_ = definition.objnum;
  }
  // A file of cross-reference streams keeps its trailer in their
  // dictionaries: the newest that names a root stands in for the "trailer"
  // none was found.
  if (!trailer_ && newest_xref_stream) trailer_ = newest_xref_stream.release()->AsDictionary();
}

bool PdfParser::CanReadObjectStreams() const {
  // An encrypted file's streams wait for the handler.
  return !trailer_ || !trailer_->KeyExist("Encrypt") || syntax_.GetCryptoHandler();
}

void PdfParser::IndexRebuiltObjectStreams() {
  // Only a file without any trailer has its root looked for; a trailer
  // without Root is the file's own fault and stays as it is.
  const bool root_lost = !trailer_;
  Array<uint32_t> stream_numbers(rebuilt_object_streams_);
  std::sort(stream_numbers.begin(), stream_numbers.end());
  PdfObjectTable* table = document_ ? document_->GetTable() : nullptr;
  for (const uint32_t stream_objnum : rebuilt_object_streams_) {
    ObjectPointer object(
        ParseIndirectObjectAt(table, entries_.GetOffset(stream_objnum), stream_objnum, nullptr));
    const PdfObjectStreamData data(object ? object->AsStream() : nullptr);
    // A damaged stream lists nothing, and the rest stays.
    if (data.GetMemberCount() == 0) continue;
    entries_.SetType(stream_objnum, kPdfXrefObjectStream);
    for (uint32_t i = 0; i < data.GetMemberCount(); ++i) {
      const uint32_t member = data.GetMemberObjNum(i);
      // Never the stream itself or another object stream.
      if (std::binary_search(stream_numbers.begin(), stream_numbers.end(), member)) continue;
      if (!entries_.Grow(member + 1)) continue;
      // An object standing in the file is never replaced by a member; a
      // member of an earlier stream is.
      const uint8_t type = entries_.GetType(member);
      if (type != kPdfXrefFree && type != kPdfXrefCompressed) continue;
      entries_.Set(member, kPdfXrefCompressed, stream_objnum, 0);
      uint64_t start = 0;
      uint64_t end = 0;
      if (root_lost && data.Find(member, start, end) && start < end && end <= data.GetSize() &&
          MayBeCatalog(data.GetData(), start, end)) {
        ObjectPointer candidate(ParseStreamMember(data, nullptr, member, nullptr));
        if (IsCatalog(candidate.get())) rebuilt_catalog_ = member;
      }
    }
  }
  rebuilt_object_streams_.clear();
  object_streams_pending_ = false;

  // No trailer at all: one naming the catalog found stands in for it.
  if (root_lost && rebuilt_catalog_ != 0) {
    trailer_ = new PdfDictionary();
    if (trailer_) trailer_->SetAt("Root", new PdfReference(nullptr, rebuilt_catalog_));
  }
  if (document_) document_->GetTable()->RaiseLastObjNum(GetLastObjNum());
}
