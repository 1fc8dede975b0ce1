// The cross-reference data and the trailer of a write, and the source bytes
// an incremental update is appended to.
#include <algorithm>
#include <cstdio>

#include "base/file_stream.h"
#include "base/text_buf.h"
#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"

namespace {

constexpr uint32_t kCopyBlockSize = 4096;

void AppendUnsigned(TextBuf& buffer, uint32_t value) {
  char digits[16];
  buffer << ByteStringView(digits, std::snprintf(digits, sizeof digits, "%u", value));
}

// A cross-reference entry of an object in the file: offsets of 2 GiB and
// more stay positive.
constexpr int kEntryLength = 20;
using EntryText = char[kEntryLength + 1];
void FormatInUseEntry(EntryText& line, uint32_t offset) {
  std::snprintf(line, sizeof line, "%010u 00000 n\r\n", offset);
}

// Entries of the source's trailer that describe its own cross-reference
// data, not the document: never copied. Filter's parameters go with it.
constexpr const char* kSectionKeys[] = {"Encrypt", "Size", "Filter",      "Index", "Length",
                                        "Prev",    "W",    "DecodeParms", nullptr};
// A whole new file has neither the source's hybrid stream nor a
// cross-reference stream's Type.
constexpr const char* kFullWriteKeys[] = {"Encrypt", "Size", "Filter", "Index",
                                          "Length",  "Prev", "W",      "DecodeParms",
                                          "XRefStm", "Type", nullptr};

void AppendRootEntry(TextBuf& trailer, const PdfDocument* document) {
  if (const PdfDictionary* root = document->GetRoot()) {
    trailer << "\r\n/Root ";
    AppendUnsigned(trailer, root->GetObjNum());
    trailer << " 0 R\r\n";
  }
}

}  // namespace

template <typename Visit>
void PdfCreator::ForEachWrittenObject(Visit visit) const {
  for (uint32_t objnum = 1; objnum < object_offsets_.size(); ++objnum) {
    if (object_offsets_[objnum] != 0) visit(objnum, object_offsets_[objnum]);
  }
}

bool PdfCreator::CopySourceFile() {
  FileRead* source = parser_->GetFile();
  if (!source) return false;
  const uint32_t size = parser_->GetFileSize();
  uint8_t block[kCopyBlockSize];
  for (uint32_t done = 0; done < size;) {
    const uint32_t length = std::min(kCopyBlockSize, size - done);
    if (!source->ReadBlock(block, done, length) || !Write(block, length)) return false;
    done += length;
  }
  return !failed_;
}

void PdfCreator::TakeRebuiltOffsets() {
  const PdfXrefEntries& entries = parser_->GetXrefEntries();
  for (uint32_t objnum = 1; objnum < entries.GetCount(); ++objnum) {
    if (entries.GetType(objnum) == kPdfXrefInFile) RecordOffset(objnum, entries.GetOffset(objnum));
  }
}

void PdfCreator::WriteFullXrefTable(uint32_t count) {
  TextBuf head;
  head << "xref\r\n0 ";
  AppendUnsigned(head, count);
  head << "\r\n0000000000 65535 f\r\n";
  Write(head);
  static constexpr char kFreeEntry[] = "0000000000 00000 f\r\n";
  EntryText line;
  for (uint32_t objnum = 1; objnum < count && !failed_; ++objnum) {
    const uint32_t offset = object_offsets_[objnum];
    if (offset == 0) {
      Write(kFreeEntry, kEntryLength);
    } else {
      FormatInUseEntry(line, offset);
      Write(line, kEntryLength);
    }
  }
}

void PdfCreator::WriteXrefSubsections() {
  static constexpr char kKeyword[] = "xref\r\n";
  Write(kKeyword, sizeof kKeyword - 1);
  ForEachWrittenObject([&](uint32_t objnum, uint32_t offset) {
    TextBuf subsection;
    AppendUnsigned(subsection, objnum);
    subsection << " 1\r\n";
    EntryText line;
    FormatInUseEntry(line, offset);
    subsection << ByteStringView(line, kEntryLength);
    Write(subsection);
  });
}

void PdfCreator::WriteTrailer(uint32_t xref_offset, bool incremental) {
  const uint32_t count = static_cast<uint32_t>(object_offsets_.size());
  const uint32_t prev = incremental ? parser_->GetLastXrefOffset() : 0;
  const bool xref_stream = prev != 0 && parser_->IsXRefStream();

  TextBuf trailer;
  if (xref_stream) {
    // The stream takes the next free number.
    AppendUnsigned(trailer, count);
    trailer << " 0 obj <<";
  } else {
    trailer << "trailer\r\n<<";
  }
  if (parser_) {
    // An update over rebuilt cross-reference data has no Prev and lists
    // every object itself; the source's XRefStm points into data that was
    // found broken, and would send readers into a rebuild of their own.
    const bool self_contained = !incremental || prev == 0;
    if (source_trailer_) {
      WriteDictionaryEntries(trailer, 0, source_trailer_, nullptr,
                             self_contained ? kFullWriteKeys : kSectionKeys);
    }
    // A trailer rebuilt from damaged data may name no catalog while the
    // document keeps the one it was opened with.
    if (!source_trailer_ || !source_trailer_->KeyExist("Root")) AppendRootEntry(trailer, document_);
  } else {
    AppendRootEntry(trailer, document_);
    if (const PdfDictionary* info = document_->GetInfo()) {
      trailer << "/Info ";
      AppendUnsigned(trailer, info->GetObjNum());
      trailer << " 0 R\r\n";
    }
  }
  if (encrypt_dict_) {
    trailer << "/Encrypt";
    if (encrypt_dict_->GetObjNum() != 0) {
      trailer << " ";
      AppendUnsigned(trailer, encrypt_dict_->GetObjNum());
      trailer << " 0 R ";
    } else {
      WriteObjectBody(trailer, 0, encrypt_dict_, nullptr);
    }
  }
  trailer << "/Size ";
  AppendUnsigned(trailer, xref_stream ? count + 1 : count);
  if (prev != 0) {
    trailer << "/Prev ";
    AppendUnsigned(trailer, prev);
  }
  if (xref_stream) {
    AppendXrefStreamEntries(trailer, count, xref_offset);
  } else {
    trailer << ">>";
  }
  trailer << "\r\nstartxref\r\n";
  AppendUnsigned(trailer, xref_offset);
  trailer << "\r\n%%EOF\r\n";
  Write(trailer);
}

void PdfCreator::AppendXrefStreamEntries(TextBuf& trailer, uint32_t own_objnum,
                                         uint32_t own_offset) const {
  // A type field of width 0: every entry is an object in the file.
  trailer << "/W[0 4 1]/Index[";
  TextBuf rows;
  uint32_t entries = 0;
  const auto add_entry = [&](uint32_t objnum, uint32_t offset) {
    AppendUnsigned(trailer, objnum);
    trailer << " 1 ";
    const uint8_t row[5] = {static_cast<uint8_t>(offset >> 24), static_cast<uint8_t>(offset >> 16),
                            static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset), 0};
    rows.AppendBlock(row, sizeof row);
    ++entries;
  };
  ForEachWrittenObject(add_entry);
  // The stream lists itself too, so that Size is one past the highest
  // number in use.
  add_entry(own_objnum, own_offset);
  trailer << "]/Length ";
  AppendUnsigned(trailer, entries * 5);
  trailer << ">>stream\r\n" << rows << "\r\nendstream\r\nendobj\r\n";
}
