// A new document written part by part: each finished part's objects go to
// the file and leave memory, the cross-reference table and trailer follow
// at the end, as a whole-file write has them.
#include "base/pdf_stdio_file_write.h"
#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"

bool PdfCreator::StartFile(const char* path) {
  // Objects of a parsed file are written from the parser, all at once.
  if (parser_ || part_file_) return false;
  part_file_ = OpenFile(path);
  if (!part_file_) return false;
  file_ = part_file_;
  BeginWrite();
  WriteHeader();
  return !failed_;
}

bool PdfCreator::WriteHeldObjectsFrom(uint32_t first_objnum) {
  if (!part_file_ || failed_ || RangeTakesDocumentObjects(first_objnum)) return false;
  PdfObjectTable* table = document_->GetTable();
  const uint32_t last = table->GetLastObjNum();
  const bool in_dropped_run = first_objnum >= dropped_first_ && first_objnum <= dropped_last_ + 1;
  const uint32_t first = in_dropped_run ? dropped_last_ + 1 : first_objnum;
  GrowObjectOffsets();
  WriteObjects(false, first);
  // What failed to go out stays held; the file is lost anyway.
  if (failed_) return false;
  table->DeleteIndirectObjects(first, last);
  if (!in_dropped_run) dropped_first_ = first;
  dropped_last_ = last;
  return true;
}

bool PdfCreator::FinishFile() {
  if (!part_file_) return false;
  // The numbers dropped are gone from the table: only what is still held
  // is written now.
  GrowObjectOffsets();
  WriteObjects(false);
  const uint64_t xref_offset = offset_;
  WriteFullXrefTable(static_cast<uint32_t>(object_offsets_.size()));
  // Past 4 GiB - 1 the write has failed already and the offset is not used.
  WriteTrailer(static_cast<uint32_t>(xref_offset), false);
  file_ = nullptr;
  const bool closed = CloseFile(part_file_);
  part_file_ = nullptr;
  return !failed_ && closed;
}

bool PdfCreator::RangeTakesDocumentObjects(uint32_t first_objnum) const {
  const PdfDictionary* root = document_->GetRoot();
  const PdfDictionary* pages = root ? root->GetDict("Pages") : nullptr;
  const PdfDictionary* info = document_->GetInfo();
  for (const PdfDictionary* kept : {root, pages, info}) {
    if (kept && kept->GetObjNum() >= first_objnum) return true;
  }
  return false;
}
