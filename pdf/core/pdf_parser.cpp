// Opening and closing a file: the header, the way to the cross-reference
// data, the document, and the source operations that only read what the
// opening found.
#include "pdf/core/pdf_parser.h"

#include <algorithm>
#include <cstring>

#include "base/pdf_stdio_file_read.h"
#include "pdf/core/object_stream_data.h"
#include "pdf/core/parser_numbers.h"
#include "pdf/core/pdf_crypto_handler.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_security_handler.h"

namespace {

// "%PDF" may stand anywhere in the first 1025 bytes.
constexpr uint32_t kMaxHeaderOffset = 1024;
constexpr char kHeader[] = "%PDF";
constexpr uint32_t kHeaderLength = 4;
// The backward search for "startxref" begins this far before the end.
constexpr uint32_t kStartXrefLength = 9;

}  // namespace

PdfParser::PdfParser() = default;

PdfParser::~PdfParser() { CloseParser(false); }

int PdfParser::StartParse(const char* path, bool keep_document) {
  auto* file = new PdfStdioFileRead(path);
  if (!file) return kPdfParseFileError;
  if (file->HasError()) {
    file->Release();
    return kPdfParseFileError;
  }
  return StartParseFile(file, keep_document);
}

int PdfParser::StartParseFile(FileRead* file, bool keep_document) {
  const int result = OpenFile(file, keep_document);
  // Whatever else went wrong, an object that could not be allocated is the
  // cause to report: the file itself may be sound.
  return OutOfMemory() ? kPdfParseMemoryError : result;
}

int PdfParser::OpenFile(FileRead* file, bool keep_document) {
  CloseParser(keep_document);
  last_xref_offset_ = 0;
  xref_stream_ = false;
  rebuilt_ = false;
  if (!file) return kPdfParseFileError;
  file_ = file;

  uint32_t header_offset = 0;
  if (!FindHeader(header_offset)) {
    file_->Release();
    file_ = nullptr;
    return kPdfParseFormatError;
  }
  syntax_.InitParser(file_, header_offset);
  version_ = ReadVersion();

  if (!LoadCrossReference() || !trailer_) return kPdfParseFormatError;

  if (!keep_document || !document_) document_ = new PdfDocument(this);
  if (!document_) return kPdfParseMemoryError;
  if (const int result = SetUpEncryption()) return result;
  if (object_streams_pending_) IndexRebuiltObjectStreams();

  const bool rebuilt_before_load = rebuilt_;
  document_->LoadDoc();
  if (OutOfMemory()) return kPdfParseMemoryError;
  if (!document_->GetRoot() || document_->GetPageCount() == 0 ||
      !document_->HasReadablePageTree()) {
    if (rebuilt_before_load) return kPdfParseFormatError;
    // Loading may have found an entry broken and rebuilt already; the
    // rebuilt trailer may name another root.
    if (!rebuilt_) RebuildCrossRef();
    document_->LoadDoc();
    // A document whose pages cannot be read is no more usable than one
    // without a catalog: a copy of it would hold no page.
    if (!document_->GetRoot() || !document_->HasReadablePageTree()) return kPdfParseFormatError;
  }
  std::sort(object_starts_.begin(), object_starts_.end());

  if (keep_document) document_->GetTable()->ReloadFileStreams();
  ExemptMetadata();
  return kPdfParseSuccess;
}

void PdfParser::CloseParser(bool keep_document) {
  if (!keep_document) {
    delete document_;
    document_ = nullptr;
  }
  PdfObject::Release(trailer_);
  trailer_ = nullptr;
  delete crypto_handler_;
  crypto_handler_ = nullptr;
  delete security_handler_;
  security_handler_ = nullptr;
  syntax_.SetCryptoHandler(nullptr);
  syntax_.SetUnencryptedObjNum(0);
  encrypt_dict_ = nullptr;
  if (file_) file_->Release();
  file_ = nullptr;
  syntax_.InitParser(nullptr, 0);

  ForgetObjectStreams();

  entries_.Clear();
  Array<uint32_t>().swap(object_starts_);
  Array<uint32_t>().swap(rebuilt_object_streams_);
  Array<RebuiltDefinition>().swap(later_definitions_);
  object_streams_pending_ = false;
  for (PdfDictionary* trailer : older_trailers_) PdfObject::Release(trailer);
  Array<PdfDictionary*>().swap(older_trailers_);
}

PdfObject* PdfParser::CopyOf(const PdfObject& object) {
  PdfObject* copy = object.Clone(false);
  if (!copy) syntax_.SetOutOfMemory();
  return copy;
}

void PdfParser::ForgetObjectStreams() {
  MapPosition position = kMapStartPosition;
  while (position) {
    void* key = nullptr;
    void* value = nullptr;
    object_streams_.GetNextAssoc(position, key, value);
    delete static_cast<PdfObjectStreamData*>(value);
  }
  object_streams_.RemoveAll();
}

bool PdfParser::FindHeader(uint32_t& header_offset) {
  const uint32_t size = file_->GetSize();
  // Only bytes of the file: a read across its end is not trusted to stop.
  const uint32_t length = std::min(size, kMaxHeaderOffset + kHeaderLength);
  if (length < kHeaderLength) return false;
  uint8_t start[kMaxHeaderOffset + kHeaderLength];
  if (!file_->ReadBlock(start, 0, length)) return false;
  for (uint32_t offset = 0; offset + kHeaderLength <= length; ++offset) {
    if (std::memcmp(start + offset, kHeader, kHeaderLength) == 0) {
      header_offset = offset;
      return true;
    }
  }
  return false;
}

int32_t PdfParser::ReadVersion() {
  uint8_t major = 0;
  uint8_t minor = 0;
  if (!syntax_.GetCharAt(5, major) || !syntax_.GetCharAt(7, minor)) return 0;
  const auto is_digit = [](uint8_t byte) { return byte >= '0' && byte <= '9'; };
  if (!is_digit(major) || !is_digit(minor)) return 0;
  return (major - '0') * 10 + (minor - '0');
}

bool PdfParser::LoadCrossReference() {
  const uint32_t length = FileLength();
  bool found = false;
  if (length >= kStartXrefLength) {
    syntax_.SetPosition(length - kStartXrefLength);
    found = syntax_.SearchWord("startxref", true, false, 0);
  }
  if (found) {
    const uint32_t startxref = syntax_.GetPosition();
    syntax_.GetNextWord();  // "startxref"
    const ByteString word = syntax_.GetNextWord();
    if (word.IsEmpty()) return false;
    uint64_t offset = 0;
    if (ParseUnsignedWord(word, UINT32_MAX, offset)) {
      last_xref_offset_ = static_cast<uint32_t>(offset);
      AddObjectStart(startxref);
      // A lack of memory is no damage: the file is not scanned for it.
      if (LoadXrefChain(last_xref_offset_) || OutOfMemory()) return true;
    }
  }
  RebuildCrossRef();
  return true;
}

uint32_t PdfParser::FileLength() const {
  const uint32_t size = syntax_.GetFileSize();
  const uint32_t header_offset = syntax_.GetHeaderOffset();
  return size > header_offset ? size - header_offset : 0;
}

uint32_t PdfParser::GetRootObjNum() {
  const PdfObject* root = trailer_ ? trailer_->GetElement("Root") : nullptr;
  const PdfReference* reference = root ? root->AsReference() : nullptr;
  return reference ? reference->GetRefObjNum() : 0;
}

uint32_t PdfParser::GetInfoObjNum() {
  const PdfObject* info = trailer_ ? trailer_->GetElement("Info") : nullptr;
  const PdfReference* reference = info ? info->AsReference() : nullptr;
  return reference ? reference->GetRefObjNum() : 0;
}

uint32_t PdfParser::GetLastObjNum() {
  const uint32_t count = entries_.GetCount();
  return count > 0 ? count - 1 : 0;
}

uint32_t PdfParser::GetPermissions() {
  return security_handler_ ? security_handler_->GetPermissions() : 0xFFFFFFFF;
}

bool PdfParser::IsOwner() { return security_handler_ ? security_handler_->IsOwner() : true; }

void PdfParser::DeleteIndirectObject(uint32_t objnum) {
  if (entries_.Has(objnum)) entries_.SetType(objnum, kPdfXrefFree);
}
