// The rebuild of a damaged file's cross-reference data: one pass over the
// whole file that records every "N G obj" and takes the dictionaries after
// "trailer"; then the members of the object streams found.
#include <algorithm>

#include "base/file_stream.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parse_context.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/rebuild_scanner.h"

namespace {

constexpr uint32_t kChunkSize = 4096;
// A trailer holds about a dozen entries. Merging a hostile file's thousands of
// keys into one, each looked up in turn, would cost the square of its size:
// past this count no new key is added, and a trailer already past it takes
// no merges.
constexpr int32_t kMaxTrailerEntries = 32;

// How many entries `dict` holds, counting no further than `limit`.
int32_t CountEntriesUpTo(const PdfDictionary* dict, int32_t limit) {
  int32_t count = 0;
  for (int32_t position = dict->GetStartPosition(); position && count < limit; ++count) {
    ByteString key;
    dict->GetNextElement(position, key);
  }
  return count;
}

// Copies each entry of `from` into `trailer`, replacing older values;
// false when a copy cannot be allocated.
bool MergeTrailer(PdfDictionary* trailer, const PdfDictionary* from) {
  int32_t count = CountEntriesUpTo(trailer, kMaxTrailerEntries + 1);
  if (count > kMaxTrailerEntries) return true;
  int32_t position = from->GetStartPosition();
  while (position) {
    ByteString key;
    const PdfObject* value = from->GetNextElement(position, key);
    // A repeated key counts with its first value, as lookups read it.
    if (!value || from->GetElement(key) != value) continue;
    const bool known = trailer->KeyExist(key);
    if (!known && count >= kMaxTrailerEntries) continue;
    PdfObject* copy = value->Clone(false);
    if (!copy) return false;
    trailer->SetAt(key, copy);
    if (!known) ++count;
  }
  return true;
}

}  // namespace

void PdfParser::RebuildCrossRef() {
  entries_.Clear();
  object_starts_.clear();
  later_definitions_.clear();
  // The replaced trailer stays alive: the encryption dictionary that the
  // security handler reads may stand in it.
  PdfDictionary* replaced = trailer_;
  if (trailer_) older_trailers_.push_back(trailer_);
  trailer_ = nullptr;
  rebuilt_ = true;
  last_xref_offset_ = 0;

  const uint32_t length = FileLength();
  const uint32_t header_offset = syntax_.GetHeaderOffset();
  uint8_t chunk[kChunkSize];
  RebuildScanner scanner;
  bool trailer_seen = false;
  bool trailers_done = false;
  for (uint32_t position = 0; position < length;) {
    // Only bytes of the file: a read across its end would add zeros.
    const uint32_t count = std::min(kChunkSize, length - position);
    if (!file_->ReadBlock(chunk, int64_t{header_offset} + position, count)) break;
    uint32_t next = position + count;
    for (uint32_t done = 0; done < count;) {
      RebuildScanner::Found found;
      done += scanner.Scan(chunk + done, count - done, position + done, found);
      if (found.kind == RebuildScanner::Found::kObject) {
        AddRebuiltObject(found.objnum, found.generation, found.position, trailer_seen);
      } else if (found.kind == RebuildScanner::Found::kTrailer) {
        trailer_seen = true;
        if (trailers_done) continue;
        const uint32_t resume = AddRebuiltTrailer(found.position, trailers_done);
        // The dictionary's bytes are not scanned again.
        if (resume > position + done) {
          next = resume;
          scanner.Restart();
          break;
        }
      }
    }
    position = next;
  }
  ClassifyRebuiltObjects();
  object_streams_pending_ = true;
  if (CanReadObjectStreams()) IndexRebuiltObjectStreams();
  // Sorted as opening leaves them: a rebuild may come after it.
  std::sort(object_starts_.begin(), object_starts_.end());
  // A handler set up before the rebuild made its key with the replaced
  // trailer's file identifier: it stays the identifier, or a file written
  // from the document could not be decrypted again.
  const PdfObject* id = replaced ? replaced->GetElement("ID") : nullptr;
  if (security_handler_ && trailer_ && id) trailer_->SetAt("ID", CopyOf(*id));
  // A document made before the rebuild must not hand out rebuilt numbers.
  if (document_) document_->GetTable()->RaiseLastObjNum(GetLastObjNum());
}

void PdfParser::AddRebuiltObject(uint32_t objnum, uint32_t generation, uint32_t start,
                                 bool after_trailer) {
  if (objnum > PdfXrefEntries::kMaxObjNum || !entries_.Grow(objnum + 1)) return;
  AddObjectStart(start);
  const auto generation16 = static_cast<uint16_t>(std::min<uint32_t>(generation, UINT16_MAX));
  // Before any trailer the first definition counts; after one, an update
  // may define the object again.
  if (entries_.GetType(objnum) == kPdfXrefFree ||
      (after_trailer && generation16 >= entries_.GetGeneration(objnum))) {
    entries_.Set(objnum, kPdfXrefInFile, start, generation16);
  } else if (!after_trailer) {
    // A file of cross-reference streams has no "trailer": whether this is
    // an update is known only once its streams are found.
    later_definitions_.push_back({start, objnum, generation16});
  }
}

uint32_t PdfParser::AddRebuiltTrailer(uint32_t position, bool& unclosed) {
  // Trailer strings are never encrypted, whatever handler is set by now.
  PdfCryptoHandler* crypto = syntax_.GetCryptoHandler();
  syntax_.SetCryptoHandler(nullptr);
  syntax_.SetPosition(position);
  PdfParseContext context;
  context.flags = kPdfParseNoStream;
  PdfObject* object = syntax_.GetObject(nullptr, 0, 0, &context);
  syntax_.SetCryptoHandler(crypto);
  if (!object) {
    // One dictionary left open to the end: every later one would be too.
    unclosed = syntax_.GetPosition() >= FileLength();
    return 0;
  }
  const uint32_t resume = syntax_.GetPosition();
  PdfDictionary* dict = object->AsDictionary();
  if (dict && !trailer_) {
    trailer_ = dict;
    return resume;
  }
  const PdfObject* root = dict ? dict->GetElement("Root") : nullptr;
  const PdfReference* root_reference = root ? root->AsReference() : nullptr;
  const bool root_known = root_reference && entries_.Has(root_reference->GetRefObjNum()) &&
                          entries_.GetOffset(root_reference->GetRefObjNum()) != 0;
  if (dict && (!root || root_known) && !MergeTrailer(trailer_, dict)) syntax_.SetOutOfMemory();
  PdfObject::Release(object);
  return resume;
}
