// A PDF stream: its dictionary and its data, held in memory or left in the
// file it was read from.
#pragma once

#include <cstdint>

#include "pdf/core/pdf_object.h"

class FileRead;
class PdfCryptoHandler;

class PdfStream : public PdfObject {
 public:
  // An in-memory stream that takes ownership of the block (from MemAlloc)
  // and of the dictionary; Length is not touched.
  PdfStream(uint8_t* data, uint32_t size, PdfDictionary* dict);
  // Data left in `file` at `offset`, decrypted through `crypto` when it is
  // not null. A dictionary without Length gets Length = size.
  PdfStream(FileRead* file, PdfCryptoHandler* crypto, uint32_t offset, uint32_t size,
            PdfDictionary* dict, int32_t generation);

  using PdfObject::GetDict;
  PdfDictionary* GetDict() const { return dict_; }
  uint32_t GetRawSize() const { return size_; }
  bool IsMemoryBased() const { return generation_ == -1; }
  // The generation of the object the data belongs to; -1 in memory.
  int32_t GetGeneration() const { return generation_; }
  // The block of an in-memory stream, else null.
  const uint8_t* GetInMemoryData() const { return IsMemoryBased() ? data_ : nullptr; }
  // The reader of a stream whose data stays in the file, else null.
  FileRead* GetFile() const { return IsMemoryBased() ? nullptr : file_; }
  uint32_t GetFileOffset() const { return file_offset_; }
  PdfCryptoHandler* GetCryptoHandler() const { return crypto_; }

  // Points the stream at data in a file (generation 0) and takes the new
  // dictionary, releasing the old one; the size stays.
  void SetFileData(FileRead* file, PdfCryptoHandler* crypto, uint32_t offset, PdfDictionary* dict);
  // Makes the stream an in-memory one of `size` bytes: copied from `data`,
  // or zero-filled without data for the caller to fill. A dictionary given
  // replaces the old one. Sets Length. False when memory runs out for the
  // copy or for Length: the stream is then empty, or without Length.
  bool InitStream(const uint8_t* data, uint32_t size, PdfDictionary* dict);
  // Makes the stream an in-memory one holding the data: the block (from
  // MemAlloc) is adopted with `take_ownership`, else copied. Creates an
  // empty dictionary when there is none and sets Length; unless
  // `already_encoded`, removes Filter and DecodeParms. False, as for
  // InitStream, when memory runs out for the copy, the dictionary or Length.
  bool SetData(uint8_t* data, uint32_t size, bool already_encoded, bool take_ownership);
  // Reads `size` raw bytes at `position` of a stream whose data stays in the
  // file; false for an in-memory stream or a failed read.
  bool ReadRawData(uint32_t position, uint8_t* buffer, uint32_t size) const;

 private:
  friend class PdfObject;
  ~PdfStream();
  void ReleaseDict();

  void TakeDict(PdfDictionary* dict);
  // Frees an in-memory block, or turns a file-backed stream into an
  // in-memory one; the stream is then empty.
  void DropData();
  // Fills an emptied stream with a new block of `size` bytes, copied from
  // `data` or zero-filled without it; stays empty when allocation fails.
  void CopyData(const uint8_t* data, uint32_t size);

  PdfDictionary* dict_ = nullptr;
  uint32_t size_ = 0;
  int32_t generation_ = -1;
  union {
    uint8_t* data_;
    FileRead* file_;
  };
  uint32_t file_offset_ = 0;
  PdfCryptoHandler* crypto_ = nullptr;
};
