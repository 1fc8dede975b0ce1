// Writes a document to a file: in full (header, every object, one classic
// cross-reference table, trailer) or as an incremental update appended to
// the bytes of the file it was parsed from. Objects of that file that were
// never loaded are copied byte for byte; everything else is serialised from
// memory, streams without a filter compressed with FlateDecode, strings and
// streams encrypted with the parser's crypto handler.
#pragma once

#include <cstdint>
#include <vector>

#include "base/memory_manager.h"

class FileWrite;
class PdfCryptoHandler;
class PdfDictionary;
class PdfDocument;
class PdfObject;
class PdfParser;
class PdfStdioFileWrite;
class PdfStream;
class PdfString;
class TextBuf;

class PdfCreator : public ManagedObject {
 public:
  // Flags of Create and CreateOnFile; 0 writes the whole file.
  static constexpr uint32_t kIncremental = 1;
  // With kIncremental: the output already holds the source's bytes, so they
  // are not copied again.
  static constexpr uint32_t kSourcePresent = 2;

  // Takes the parser, its encryption dictionary and crypto handler from the
  // document's object source (none for a new document).
  explicit PdfCreator(PdfDocument* document);
  // Closes a file begun with StartFile and never finished, as it stands.
  ~PdfCreator();
  PdfCreator(const PdfCreator&) = delete;
  PdfCreator& operator=(const PdfCreator&) = delete;

  // Serialises every object from memory instead of copying raw bytes; the
  // write is then always full.
  void SetReserialize(bool reserialize) { reserialize_ = reserialize; }

  // Creates (or empties) the file and writes it. False when the file cannot
  // be opened, or any write or the closing flush fails.
  bool Create(const char* path, uint32_t flags);
  // Writes to `file` and releases it. False when any block write fails.
  bool CreateOnFile(FileWrite* file, uint32_t flags);

  // A new document written part by part, so that finished pages need not
  // stay in memory: StartFile, WriteHeldObjectsFrom after each part, then
  // FinishFile. A document read from a file is refused (false). After the
  // first failure every later call is false.
  //
  // Creates (or empties) the file and writes the header; false when the
  // file cannot be opened.
  bool StartFile(const char* path);
  // Writes every object the table holds numbered `first_objnum` to the last
  // number in use, in number order, and drops them from the table. Objects
  // left held may name them by reference only (as the page tree and the
  // page model do), never hold them as members. Refused, with nothing
  // written, when the range takes the Catalog, the Pages node or Info:
  // the document keeps those and changes them as pages are added.
  bool WriteHeldObjectsFrom(uint32_t first_objnum);
  // Writes the objects still held, one cross-reference table over every
  // object of the file, the trailer, and closes the file; false when any
  // write or the closing flush failed.
  bool FinishFile();

 private:
  template <typename T>
  using Array = std::vector<T, ManagedAllocator<T>>;

  // Null when the file cannot be opened.
  static PdfStdioFileWrite* OpenFile(const char* path);
  // Closes and releases the file; false when buffered bytes did not reach it.
  static bool CloseFile(PdfStdioFileWrite* file);
  // Output from offset 0: what the write takes from the document, one
  // offset per object number.
  void BeginWrite();
  bool WriteDocument(bool incremental, bool source_present);

  // Output (pdf_creator.cpp). Every write goes through Write: the first
  // failure sticks, and so does a file that would pass 4 GiB - 1, whose
  // offsets the cross-reference data cannot hold.
  bool Write(const void* data, uint32_t size);
  bool Write(const TextBuf& buffer);
  uint32_t EntryCount() const;
  // One offset for every number in use, however many were added since the
  // write began.
  void GrowObjectOffsets();
  void RecordOffset(uint32_t objnum, uint32_t offset);

  // Objects (creator_objects.cpp).
  void WriteHeader();
  void WriteParserObjects();
  // Copies the object's bytes as the file holds them, up to its "endobj"
  // (a member of an object stream gets an "obj" line and "endobj"); false
  // when there are none, or they are not the object the cross-reference
  // entry names.
  bool CopyRawObject(uint32_t objnum);
  // Loads (when needed), serialises and, when it was loaded only for this,
  // unloads the object; false when it cannot be loaded.
  bool WriteLoadedObject(uint32_t objnum);
  // Objects held under `first_objnum` and above.
  void WriteObjects(bool modified_only, uint32_t first_objnum = 1);
  // An update over rebuilt cross-reference data lists every object in one
  // classic table, which cannot point into object streams: the members the
  // rebuild found are written into the update.
  void WriteRebuiltMembers();
  void WriteIndirectObject(const PdfObject* object);
  void WriteStreamObject(const PdfStream* stream);

  // PDF text (creator_object_body.cpp). Strings are encrypted for object
  // `objnum` with `crypto` when it is not null; keys in `skipped_keys` (a
  // null-terminated list, may be null) are left out.
  void WriteObjectBody(TextBuf& buffer, uint32_t objnum, const PdfObject* object,
                       PdfCryptoHandler* crypto);
  void WriteDictionaryEntries(TextBuf& buffer, uint32_t objnum, const PdfDictionary* dict,
                              PdfCryptoHandler* crypto, const char* const* skipped_keys);
  void WriteString(TextBuf& buffer, uint32_t objnum, const PdfString* string,
                   PdfCryptoHandler* crypto);
  // A stream's dictionary with the Length of the data as written, and with
  // Filter FlateDecode (and no DecodeParms) when the writer compressed it.
  void WriteStreamDictionary(TextBuf& buffer, uint32_t objnum, const PdfDictionary* dict,
                             uint32_t length, bool compressed);
  // The bytes encrypted for the object into `out` (freed with MemFree);
  // false, and the write failed, when the crypto handler fails.
  bool Encrypt(uint32_t objnum, const uint8_t* data, uint32_t size, uint8_t*& out,
               uint32_t& out_size);

  // Part by part (creator_parts.cpp).
  bool RangeTakesDocumentObjects(uint32_t first_objnum) const;

  // Cross-reference data and trailer (creator_xref.cpp).
  // The bytes of the parsed file, copied to the output.
  bool CopySourceFile();
  void TakeRebuiltOffsets();
  void WriteFullXrefTable(uint32_t count);
  void WriteXrefSubsections();
  void WriteTrailer(uint32_t xref_offset, bool incremental);
  // The entries and data of a cross-reference stream of the objects this
  // update wrote and of the stream itself.
  void AppendXrefStreamEntries(TextBuf& trailer, uint32_t own_objnum, uint32_t own_offset) const;
  // Each object written, with its offset, in object number order.
  template <typename Visit>
  void ForEachWrittenObject(Visit visit) const;

  PdfDocument* document_;
  PdfParser* parser_ = nullptr;
  // The parser's trailer as the write found it. An entry found broken while
  // objects are written makes the parser rebuild and take another trailer;
  // the document was read, and may have been changed, through this one,
  // which the parser keeps alive.
  const PdfDictionary* source_trailer_ = nullptr;
  bool reserialize_ = false;
  PdfDictionary* encrypt_dict_ = nullptr;
  PdfCryptoHandler* crypto_ = nullptr;
  // Written as it stands, neither compressed nor encrypted, in an encrypted
  // file: the parser read it without decryption.
  const PdfStream* metadata_ = nullptr;
  FileWrite* file_ = nullptr;
  // Where the next byte goes, as the cross-reference data counts it: from
  // the file's start, or in an update from the source's header.
  uint64_t offset_ = 0;
  bool failed_ = false;
  // Where each object number was written; 0 for none (a free entry).
  Array<uint32_t> object_offsets_;
  // The file of StartFile until FinishFile.
  PdfStdioFileWrite* part_file_ = nullptr;
  // The last run of numbers dropped from the table. They stay empty (new
  // objects take new numbers), so a part named from inside the run starts
  // past its end instead of looking at every number again.
  uint32_t dropped_first_ = 1;
  uint32_t dropped_last_ = 0;
};
