// The header and the objects of a write: copied raw from the parsed file
// where that is safe, serialised from memory otherwise.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/binary_buf.h"
#include "base/text_buf.h"
#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_crypto_handler.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_security_handler.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/core/stream_filters.h"

namespace {

// A block from MemAlloc, freed at the end of the scope.
struct BlockOwner {
  uint8_t* data = nullptr;
  ~BlockOwner() { MemFree(data); }
};

// References in copied objects name generation 0, as the written
// cross-reference data does; any other generation in the file means every
// object is serialised instead.
bool HasOtherGenerations(const PdfXrefEntries& entries) {
  for (uint32_t objnum = 1; objnum < entries.GetCount(); ++objnum) {
    if (entries.GetType(objnum) != kPdfXrefFree && entries.GetGeneration(objnum) != 0) {
      return true;
    }
  }
  return false;
}

// The generation whose key encrypted an object of the file; 0 for others.
uint32_t StoredGeneration(const PdfXrefEntries& entries, uint32_t objnum) {
  if (!entries.Has(objnum) || entries.GetType(objnum) != kPdfXrefInFile) return 0;
  return entries.GetGeneration(objnum);
}

bool IsWhite(uint8_t byte) {
  return byte == ' ' || byte == '\r' || byte == '\n' || byte == '\t' || byte == '\f' ||
         byte == '\0';
}

// Whether the bytes begin "objnum 0 obj", so that the copy stands where the
// cross-reference entry says and under the number it says.
bool StartsAsObject(const uint8_t* data, uint32_t size, uint32_t objnum) {
  char expected[16];
  const int length = std::snprintf(expected, sizeof expected, "%u", objnum);
  uint32_t at = 0;
  const auto skip_white = [&] {
    const uint32_t from = at;
    while (at < size && IsWhite(data[at])) ++at;
    return at > from;
  };
  const auto take = [&](const char* text, uint32_t text_length) {
    if (size - at < text_length || std::memcmp(data + at, text, text_length) != 0) return false;
    at += text_length;
    return true;
  };
  skip_white();
  return take(expected, static_cast<uint32_t>(length)) && skip_white() && take("0", 1) &&
         skip_white() && take("obj", 3) && (at == size || !std::isalnum(data[at]));
}

// Just past the last "endobj" of the bytes, 0 when there is none. What
// follows it up to the next object's start is not part of the object: in a
// rebuilt file it may be a stale trailer or the file's end.
uint32_t EndOfObject(const uint8_t* data, uint32_t size) {
  static constexpr char kKeyword[] = "endobj";
  constexpr uint32_t kLength = sizeof kKeyword - 1;
  for (uint32_t end = size; end >= kLength; --end) {
    if (std::memcmp(data + end - kLength, kKeyword, kLength) == 0) return end;
  }
  return 0;
}

// Whether the object is a stream of compressed objects. A damaged table may
// name any object as the stream of others; only a real one is left out.
bool IsObjectStream(PdfObjectTable* table, uint32_t objnum) {
  const PdfObject* object = table->GetIndirectObject(objnum);
  const PdfStream* stream = object ? object->AsStream() : nullptr;
  return stream && stream->GetDict() && stream->GetDict()->GetString("Type") == "ObjStm";
}

}  // namespace

void PdfCreator::WriteHeader() {
  // The four bytes above 127 tell transfer programs that the file is binary.
  char header[] = "%PDF-1.4\r\n%\xA1\xB3\xC5\xD7\r\n";
  if (parser_) header[7] = static_cast<char>('0' + parser_->GetFileVersion() % 10);
  Write(header, sizeof header - 1);
}

void PdfCreator::WriteParserObjects() {
  const PdfXrefEntries& entries = parser_->GetXrefEntries();
  PdfObjectTable* table = document_->GetTable();
  bool copy_raw = !reserialize_ && !HasOtherGenerations(entries);
  bool rebuilt = parser_->GetLastXrefOffset() == 0;
  for (uint32_t objnum = 1; objnum < entries.GetCount() && !failed_; ++objnum) {
    if (!rebuilt && parser_->GetLastXrefOffset() == 0) {
      // An entry that led to another object made the parser rebuild its
      // cross-reference data while we wrote: the rest is written from the
      // rebuilt entries, which may know more objects and other generations.
      rebuilt = true;
      copy_raw = copy_raw && !HasOtherGenerations(entries);
      GrowObjectOffsets();
    }
    const uint8_t type = entries.GetType(objnum);
    if (type == kPdfXrefFree) continue;
    // Object streams are written as their members.
    if (type == kPdfXrefObjectStream && IsObjectStream(table, objnum)) continue;
    const uint32_t start = static_cast<uint32_t>(offset_);
    // Members of object streams were never encrypted on their own: with a
    // crypto handler their strings must be, so they are serialised.
    const bool raw =
        copy_raw && (type == kPdfXrefInFile || !crypto_) && !table->GetLoadedObject(objnum);
    if ((raw && CopyRawObject(objnum)) || WriteLoadedObject(objnum)) RecordOffset(objnum, start);
  }
}

bool PdfCreator::CopyRawObject(uint32_t objnum) {
  BlockOwner block;
  uint32_t size = 0;
  if (!parser_->GetIndirectBinary(objnum, block.data, size)) return false;
  // Anything not compressed stands in the file with its own "obj" line,
  // whatever row named it an object stream.
  if (parser_->GetXrefEntries().GetType(objnum) != kPdfXrefCompressed) {
    const uint32_t end = EndOfObject(block.data, size);
    if (end == 0 || !StartsAsObject(block.data, size, objnum)) return false;
    Write(block.data, end);
    static constexpr char kLineEnd[] = "\r\n";
    Write(kLineEnd, sizeof kLineEnd - 1);
    return true;
  }
  TextBuf head;
  head << static_cast<int32_t>(objnum) << " 0 obj\r\n";
  Write(head);
  Write(block.data, size);
  static constexpr char kTail[] = "\r\nendobj\r\n";
  Write(kTail, sizeof kTail - 1);
  return true;
}

bool PdfCreator::WriteLoadedObject(uint32_t objnum) {
  PdfObjectTable* table = document_->GetTable();
  const PdfObject* object = table->GetLoadedObject(objnum);
  const bool load_for_write = !object;
  if (load_for_write) object = table->GetIndirectObject(objnum);
  if (!object) return false;
  WriteIndirectObject(object);
  // A whole-file write must not hold the whole file in memory.
  if (load_for_write) table->DeleteIndirectObject(objnum);
  return true;
}

void PdfCreator::WriteObjects(bool modified_only, uint32_t first_objnum) {
  const PdfXrefEntries* entries = parser_ ? &parser_->GetXrefEntries() : nullptr;
  PdfObjectTable* table = document_->GetTable();
  // An update over rebuilt cross-reference data lists only what the rebuilt
  // table has in the file: an object read before the rebuild from elsewhere
  // (an object stream, which no scan reads) exists only if it is written.
  const bool rebuilt_update = modified_only && parser_->GetLastXrefOffset() == 0;
  const uint32_t last = table->GetLastObjNum();
  for (uint32_t objnum = first_objnum; objnum <= last && !failed_; ++objnum) {
    const PdfObject* object = table->GetLoadedObject(objnum);
    if (!object) continue;
    if (modified_only) {
      const bool listed = !rebuilt_update || (entries->Has(objnum) &&
                                              entries->GetType(objnum) == kPdfXrefInFile);
      if (!object->IsModified() && listed) continue;
    } else if (entries && entries->Has(objnum) && entries->GetType(objnum) != kPdfXrefFree) {
      continue;  // written with the parser's objects
    }
    const uint32_t start = static_cast<uint32_t>(offset_);
    WriteIndirectObject(object);
    RecordOffset(objnum, start);
  }
}

void PdfCreator::WriteRebuiltMembers() {
  const PdfXrefEntries& entries = parser_->GetXrefEntries();
  for (uint32_t objnum = 1; objnum < entries.GetCount() && !failed_; ++objnum) {
    if (entries.GetType(objnum) != kPdfXrefCompressed) continue;
    // Written already when it was loaded.
    if (objnum < object_offsets_.size() && object_offsets_[objnum] != 0) continue;
    const uint32_t start = static_cast<uint32_t>(offset_);
    if (WriteLoadedObject(objnum)) RecordOffset(objnum, start);
  }
}

void PdfCreator::WriteIndirectObject(const PdfObject* object) {
  if (const PdfStream* stream = object->AsStream()) {
    WriteStreamObject(stream);
    return;
  }
  const uint32_t objnum = object->GetObjNum();
  TextBuf buffer;
  buffer << static_cast<int32_t>(objnum) << " 0 obj\r\n";
  WriteObjectBody(buffer, objnum, object, crypto_);
  buffer << "\r\nendobj\r\n";
  Write(buffer);
}

void PdfCreator::WriteStreamObject(const PdfStream* stream) {
  const uint32_t objnum = stream->GetObjNum();
  // Decrypted, still encoded.
  PdfStreamAccessor accessor;
  accessor.LoadAllData(stream, true, 0, false);
  const uint8_t* data = accessor.GetData();
  uint32_t size = accessor.GetSize();

  const PdfDictionary* dict = stream->GetDict();
  const bool as_stored = stream == metadata_;
  BlockOwner compressed;
  if (!as_stored && !(dict && dict->KeyExist("Filter"))) {
    uint32_t compressed_size = 0;
    // Data that does not compress is written as it is, without a filter.
    if (FlateEncode(data, size, &compressed.data, &compressed_size)) {
      data = compressed.data;
      size = compressed_size;
    }
  }
  // Metadata stored encrypted under a generation other than the 0 it is
  // written with would not decrypt: it moves to the key of generation 0.
  BinaryBuf rekeyed;
  const uint32_t stored_generation =
      as_stored ? StoredGeneration(parser_->GetXrefEntries(), objnum) : 0;
  const bool rekey = stored_generation != 0 && parser_->GetSecurityHandler()->IsMetadataEncrypted();
  if (rekey) {
    crypto_->DecryptData(objnum, stored_generation, data, size, rekeyed);
    data = rekeyed.GetBuffer();
    size = static_cast<uint32_t>(rekeyed.GetSize());
  }
  BlockOwner encrypted;
  if (crypto_ && (!as_stored || rekey)) {
    uint32_t encrypted_size = 0;
    if (!Encrypt(objnum, data, size, encrypted.data, encrypted_size)) return;
    data = encrypted.data;
    size = encrypted_size;
  }

  TextBuf head;
  head << static_cast<int32_t>(objnum) << " 0 obj\r\n";
  WriteStreamDictionary(head, objnum, dict, size, compressed.data != nullptr);
  head << "stream\r\n";
  Write(head);
  Write(data, size);
  static constexpr char kTail[] = "\r\nendstream\r\nendobj\r\n";
  Write(kTail, sizeof kTail - 1);
}
