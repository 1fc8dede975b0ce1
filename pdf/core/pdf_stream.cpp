/*
 * Holds a stream's dictionary together with its data while the data changes between a memory block
 * and a place in a file. data_ and file_ share one union, and generation_ tells which is live: -1
 * means the block, other values the file. Replacing the data starts with DropData, which frees by
 * that rule, and then sets up the new state.
 */
#include "pdf/core/pdf_stream.h"

#include <cstring>

#include "base/file_stream.h"
#include "pdf/core/pdf_dictionary.h"

PdfStream::PdfStream(uint8_t* data, uint32_t size, PdfDictionary* dict)
    : PdfObject(kPdfStream), size_(size), data_(data) {
  TakeDict(dict);
}

PdfStream::PdfStream(FileRead* file, PdfCryptoHandler* crypto, uint32_t offset, uint32_t size,
                     PdfDictionary* dict, int32_t generation)
    : PdfObject(kPdfStream),
      size_(size),
      generation_(generation),
      file_(file),
      file_offset_(offset),
      crypto_(crypto) {
  TakeDict(dict);
  if (dict_ && !dict_->KeyExist("Length"))
    dict_->SetAtInteger("Length", static_cast<int32_t>(size));
}

PdfStream::~PdfStream() {
  // In a file-backed stream the union holds the reader, which must not be freed as a block.
  if (IsMemoryBased()) MemFree(data_);
  ReleaseDict();
}

void PdfStream::ReleaseDict() {
  PdfObject::Release(dict_);
  dict_ = nullptr;
}

void PdfStream::TakeDict(PdfDictionary* dict) {
  dict_ = dict;
  if (dict_) dict_->SetContainer(this);
}

void PdfStream::DropData() {
  // This test has to precede the change of generation_, or a file pointer would pass for a block.
  if (IsMemoryBased()) MemFree(data_);
  generation_ = -1;
  crypto_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

void PdfStream::SetFileData(FileRead* file, PdfCryptoHandler* crypto, uint32_t offset,
                            PdfDictionary* dict) {
  // DropData clears size_, so the size is carried across it.
  const uint32_t size = size_;
  DropData();
  size_ = size;
  generation_ = 0;
  file_ = file;
  file_offset_ = offset;
  crypto_ = crypto;
  // The dictionary already held is skipped, because releasing it first could destroy the one to be
  // kept. A null argument drops the old dictionary, whereas InitStream then keeps it.
  if (dict != dict_) {
    PdfObject::Release(dict_);
    TakeDict(dict);
  }
}

void PdfStream::CopyData(const uint8_t* data, uint32_t size) {
  data_ = static_cast<uint8_t*>(MemAlloc(size));
  // size_ stays 0 here, and callers detect the failure by comparing it with the size they asked
  // for.
  if (!data_) return;
  if (data) {
    std::memcpy(data_, data, size);
  } else {
    std::memset(data_, 0, size);
  }
  size_ = size;
}

bool PdfStream::InitStream(const uint8_t* data, uint32_t size, PdfDictionary* dict) {
  if (dict && dict != dict_) {
    PdfObject::Release(dict_);
    TakeDict(dict);
  }
  // The old block is freed before the copy, so `data` must not point into it.
  DropData();
  if (size > 0) CopyData(data, size);
  const bool length_set = !dict_ || dict_->SetAtInteger("Length", static_cast<int32_t>(size_));
  SetModified();
  return size_ == size && length_set;
}

bool PdfStream::SetData(uint8_t* data, uint32_t size, bool already_encoded, bool take_ownership) {
  DropData();
  bool whole = true;
  if (take_ownership) {
    data_ = data;
    size_ = data ? size : 0;
  } else if (data && size > 0) {
    CopyData(data, size);
    whole = size_ == size;
  }
  if (!dict_) TakeDict(new PdfDictionary());
  // `whole` is tested last so that Length is still written after a failed copy.
  whole = dict_ && dict_->SetAtInteger("Length", static_cast<int32_t>(size_)) && whole;
  // Plain data must not keep the old Filter, or a later load would try to decode it.
  if (dict_ && !already_encoded) {
    dict_->RemoveAt("Filter");
    dict_->RemoveAt("DecodeParms");
  }
  SetModified();
  return whole;
}

bool PdfStream::ReadRawData(uint32_t position, uint8_t* buffer, uint32_t size) const {
  FileRead* file = GetFile();
  if (!file) return false;
  return file->ReadBlock(buffer, int64_t{file_offset_} + position, size);
}
