// The writer's frame: what it takes from the document, the file it writes,
// the order of a write, and the output every part of it goes through.
#include "pdf/core/pdf_creator.h"

#include <algorithm>

#include "base/file_stream.h"
#include "base/pdf_stdio_file_write.h"
#include "base/text_buf.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"

PdfCreator::PdfCreator(PdfDocument* document) : document_(document) {
  parser_ = dynamic_cast<PdfParser*>(document->GetTable()->GetSource());
  if (parser_) {
    encrypt_dict_ = parser_->GetEncryptDict();
    crypto_ = parser_->GetCryptoHandler();
  }
}

PdfCreator::~PdfCreator() {
  if (part_file_) CloseFile(part_file_);
}

PdfStdioFileWrite* PdfCreator::OpenFile(const char* path) {
  auto* file = new PdfStdioFileWrite(path);
  if (!file) return nullptr;
  if (!file->IsOpen()) {
    file->Release();
    return nullptr;
  }
  return file;
}

bool PdfCreator::CloseFile(PdfStdioFileWrite* file) {
  // A full disk often shows only when the last buffered bytes go out.
  const bool closed = file->Close();
  file->Release();
  return closed;
}

bool PdfCreator::Create(const char* path, uint32_t flags) {
  PdfStdioFileWrite* file = OpenFile(path);
  if (!file) return false;
  file_ = file;
  const bool written = WriteDocument(flags & kIncremental, flags & kSourcePresent);
  file_ = nullptr;
  const bool closed = CloseFile(file);
  return written && closed;
}

bool PdfCreator::CreateOnFile(FileWrite* file, uint32_t flags) {
  file_ = file;
  const bool written = WriteDocument(flags & kIncremental, flags & kSourcePresent);
  file_ = nullptr;
  file->Release();
  return written;
}

void PdfCreator::BeginWrite() {
  offset_ = 0;
  failed_ = false;
  source_trailer_ = parser_ ? parser_->GetTrailer() : nullptr;
  metadata_ = nullptr;
  if (crypto_) {
    const PdfDictionary* root = document_->GetRoot();
    metadata_ = root ? root->GetStream("Metadata") : nullptr;
  }
  object_offsets_.assign(EntryCount(), 0);
}

bool PdfCreator::WriteDocument(bool incremental, bool source_present) {
  if (!parser_ || reserialize_) incremental = false;
  BeginWrite();

  if (incremental) {
    if (source_present) {
      offset_ = parser_->GetFileSize();
    } else if (!CopySourceFile()) {
      return false;
    }
    // The source's offsets count from its header, past any bytes before
    // it; so do those of the update.
    offset_ -= parser_->GetHeaderOffset();
    const bool rebuilt = parser_->GetLastXrefOffset() == 0;
    if (rebuilt) TakeRebuiltOffsets();
    WriteObjects(true);
    if (rebuilt) WriteRebuiltMembers();
  } else {
    WriteHeader();
    if (parser_) WriteParserObjects();
    WriteObjects(false);
  }
  const uint64_t xref_offset = offset_;
  const bool one_table = !incremental || parser_->GetLastXrefOffset() == 0;
  if (one_table) {
    WriteFullXrefTable(static_cast<uint32_t>(object_offsets_.size()));
  } else if (!parser_->IsXRefStream()) {
    WriteXrefSubsections();
  }
  // Past 4 GiB - 1 the write has failed already and the offset is not used.
  WriteTrailer(static_cast<uint32_t>(xref_offset), incremental);
  return !failed_;
}

uint32_t PdfCreator::EntryCount() const {
  // A rebuilt cross-reference table may know more objects than the table.
  const uint32_t table_count = document_->GetTable()->GetLastObjNum() + 1;
  return parser_ ? std::max(table_count, parser_->GetXrefEntries().GetCount()) : table_count;
}

void PdfCreator::GrowObjectOffsets() {
  // The last number only grows: offsets recorded so far stay where they are.
  if (EntryCount() > object_offsets_.size()) object_offsets_.resize(EntryCount(), 0);
}

void PdfCreator::RecordOffset(uint32_t objnum, uint32_t offset) {
  if (objnum < object_offsets_.size()) object_offsets_[objnum] = offset;
}

bool PdfCreator::Write(const void* data, uint32_t size) {
  if (failed_) return false;
  if (offset_ + size > UINT32_MAX || !file_->WriteBlock(data, size)) {
    failed_ = true;
    return false;
  }
  offset_ += size;
  return true;
}

bool PdfCreator::Write(const TextBuf& buffer) {
  return Write(buffer.GetBuffer(), static_cast<uint32_t>(buffer.GetSize()));
}
