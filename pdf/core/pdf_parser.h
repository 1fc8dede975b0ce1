// Opens a PDF file: finds the header and the last cross-reference section,
// reads every section (classic tables and cross-reference streams, following
// Prev and XRefStm), keeps the trailer, sets up the security handler that
// the encryption dictionary names and creates the document, whose object
// table asks the parser for objects on demand. Broken or missing
// cross-reference data is rebuilt by scanning the whole file.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "base/byte_string.h"
#include "base/memory_manager.h"
#include "base/ptr_to_ptr_map.h"
#include "pdf/core/pdf_object_source.h"
#include "pdf/core/pdf_syntax_parser.h"
#include "pdf/core/xref_entries.h"

class FileRead;
class PdfCryptoHandler;
class PdfDocument;
class PdfObjectStreamData;
class PdfSecurityHandler;

// The results of StartParse and StartParseFile.
enum PdfParseResult : int {
  kPdfParseSuccess = 0,
  kPdfParseFileError = 1,         // the file cannot be opened
  kPdfParseFormatError = 2,       // not a usable PDF, even after a rebuild
  kPdfParsePasswordError = 3,     // the Standard security handler refused
  kPdfParseHandlerError = 4,      // no security handler, or the crypto handler failed
  kPdfParseCertificateError = 5,  // the public-key security handler refused
  kPdfParseMemoryError = 6,       // memory ran out: the document would lack what it could not hold
};

class PdfParser final : public PdfObjectSource, public ManagedObject {
 public:
  PdfParser();
  ~PdfParser();
  PdfParser(const PdfParser&) = delete;
  PdfParser& operator=(const PdfParser&) = delete;

  // Opens the file at `path` (ANSI code page) and parses it.
  int StartParse(const char* path, bool keep_document = false);
  // Parses `file`, which the parser then owns. With `keep_document` a
  // document from an earlier parse stays, its streams re-pointed at `file`.
  int StartParseFile(FileRead* file, bool keep_document = false);
  // Forgets the file and everything read from it; the document is deleted
  // unless `keep_document`.
  void CloseParser(bool keep_document);
  // Whether an object could not be allocated since the file was opened,
  // while opening or when the document loaded one later: the document then
  // lacks it, and must not be written or shown as if whole.
  bool OutOfMemory() const { return syntax_.OutOfMemory(); }

  PdfDocument* GetDocument() const { return document_; }
  // The file being read (the parser's), and its whole size.
  FileRead* GetFile() const { return file_; }
  uint32_t GetFileSize() const { return syntax_.GetFileSize(); }
  // Where "%PDF-" stands in the file; offsets in the file count from there.
  uint32_t GetHeaderOffset() const { return syntax_.GetHeaderOffset(); }
  PdfDictionary* GetTrailer() const { return trailer_; }
  // Ten times the header's major digit plus its minor one; 0 when either
  // is not a digit.
  int32_t GetFileVersion() const { return version_; }
  // The number after "startxref"; 0 after a rebuild.
  uint32_t GetLastXrefOffset() const { return last_xref_offset_; }
  bool IsXRefStream() const { return xref_stream_; }
  // Where each object stands, for the writer.
  const PdfXrefEntries& GetXrefEntries() const { return entries_; }
  PdfSecurityHandler* GetSecurityHandler() const { return security_handler_; }
  PdfCryptoHandler* GetCryptoHandler() const { return crypto_handler_; }
  // The password the Standard security handler checks.
  void SetPassword(const ByteString& password) { password_ = password; }
  const ByteString& GetPassword() const { return password_; }

  // The raw bytes of an object as the file holds them: from its offset to
  // the next object's start, in the file or in its object stream. A new
  // block (freed with MemFree); false when there are no bytes.
  bool GetIndirectBinary(uint32_t objnum, uint8_t*& data, uint32_t& size);
  // The object at `offset`, which must begin "objnum gen obj" (any number
  // when `objnum` is 0); the position is kept.
  PdfObject* ParseIndirectObjectAt(PdfObjectTable* table, uint32_t offset, uint32_t objnum,
                                   PdfParseContext* context);

  // PdfObjectSource.
  uint32_t GetRootObjNum() override;
  uint32_t GetInfoObjNum() override;
  PdfObject* ParseIndirectObject(PdfObjectTable* table, uint32_t objnum,
                                 PdfParseContext* context) override;
  uint32_t GetLastObjNum() override;
  PdfArray* GetIDArray() override;
  PdfDictionary* GetEncryptDict() override { return encrypt_dict_; }
  uint32_t GetPermissions() override;
  bool IsOwner() override;
  bool IsFormStream(uint32_t objnum, bool& is_form) override;
  void DeleteIndirectObject(uint32_t objnum) override;
  bool ReloadObject(PdfStream* stream) override;

 private:
  template <typename T>
  using Array = std::vector<T, ManagedAllocator<T>>;
  // Offsets of sections already read: a chain that comes back to one is
  // broken.
  using OffsetSet = std::unordered_set<uint32_t, std::hash<uint32_t>, std::equal_to<uint32_t>,
                                       ManagedAllocator<uint32_t>>;

  // Opening (pdf_parser.cpp).
  int OpenFile(FileRead* file, bool keep_document);
  bool FindHeader(uint32_t& header_offset);
  int32_t ReadVersion();
  // Reads the cross-reference data that "startxref" leads to, or rebuilds
  // it; false only when "startxref" is followed by nothing.
  bool LoadCrossReference();

  // One section of the Prev chain.
  struct XrefSection {
    uint32_t offset;
    PdfStream* stream;     // the cross-reference stream there (owned); null for a table
    uint32_t xref_stream;  // a table's XRefStm; 0 for none
  };

  // The chain (parser_xref_chain.cpp): every section from `offset` through
  // Prev, each read by its kind.
  bool LoadXrefChain(uint32_t offset);
  // Collects the sections newest first, keeping their trailers.
  bool FindXrefSections(uint32_t offset, Array<XrefSection>& sections);
  void KeepSectionDictionary(PdfDictionary* dict, bool newest);
  bool ReadXrefSections(const Array<XrefSection>& sections);

  // Classic sections (parser_xref_table.cpp).
  bool ReadXrefTable(uint32_t offset, uint32_t xref_stream_offset, bool skip_entries, bool oldest);
  bool ReadXrefEntries(uint32_t first, uint32_t count);
  PdfDictionary* ReadTrailer();
  // A section's Size: a number stored directly, reals truncated; 0 when it
  // is missing, not positive or past the limit.
  static uint32_t SectionSize(const PdfDictionary* trailer);

  // Cross-reference streams (parser_xref_stream.cpp).
  // The stream object at `offset` (released by the caller) and its Prev;
  // null when no usable cross-reference stream stands there.
  PdfStream* ParseXrefStream(uint32_t offset, uint32_t& prev);
  // A classic section's XRefStm, read after its table.
  bool LoadXrefStreamAt(uint32_t offset);
  // With `replace`, rows replace older entries; without, they fill only
  // free ones.
  bool ReadXrefStreamRows(const PdfStream* stream, bool replace);
  // One row; false when it fails the section.
  bool ReadStreamEntry(uint32_t objnum, uint64_t type, uint64_t field2, uint64_t field3,
                       bool replace);

  // The scan of a damaged file (parser_rebuild.cpp).
  void RebuildCrossRef();
  void AddRebuiltObject(uint32_t objnum, uint32_t generation, uint32_t start, bool after_trailer);
  // Parses the dictionary after a "trailer" at `position`; returns where
  // the scan goes on, or 0 to go on after the keyword.
  uint32_t AddRebuiltTrailer(uint32_t position, bool& unclosed);
  // After the scan (parser_rebuild_streams.cpp): a definition after a
  // cross-reference stream replaces an older one of at least its generation,
  // as one after "trailer" does; then notes the object streams, the catalog
  // and, for a file without "trailer", the newest cross-reference stream's
  // dictionary as the trailer.
  void ClassifyRebuiltObjects();
  bool CanReadObjectStreams() const;
  // Enters the members of the object streams found where nothing in the
  // file defines them, and a catalog found as the root when no trailer
  // names one.
  void IndexRebuiltObjectStreams();

  // A copy of `object` in which references stay references; null, and the
  // parser out of memory, when it cannot be allocated.
  PdfObject* CopyOf(const PdfObject& object);

  // Frees the decoded object streams; they are decoded again when asked for.
  void ForgetObjectStreams();

  // Encryption (parser_security.cpp).
  int SetUpEncryption();
  // Whether the cross-reference data places object `objnum` somewhere.
  bool ListsObject(uint32_t objnum) const;
  PdfSecurityHandler* CreateSecurityHandler(const ByteString& filter);
  void ExemptMetadata();

  // The object keys of a V4 file with an RC4 key shorter than 16 bytes
  // (parser_object_keys.cpp): as the file key gives them, or from the key
  // padded with zeros to 16 bytes, as some writers derive them; whichever
  // reads an object stream of the file.
  void ChooseObjectKeys();
  // An object stream of the file, 0 when it has none.
  uint32_t FirstObjectStream() const;
  // Whether the object stream decodes under the current key: its N pairs
  // all read and its first object parses. A stream that reads is kept, so
  // that loading its members does not decode it again.
  bool ObjectStreamReads(uint32_t objnum);

  // Objects (parser_objects.cpp).
  // The object that the entry names; false when the entry leads to no
  // "objnum gen obj" of that number, which only broken cross-reference data
  // does.
  bool ParseEntry(PdfObjectTable* table, uint32_t objnum, PdfParseContext* context,
                  PdfObject*& object);
  PdfObject* ParseIndirectObjectAt(PdfObjectTable* table, uint32_t offset, uint32_t objnum,
                                   PdfParseContext* context, bool& header_found);
  PdfObjectStreamData* GetObjectStream(uint32_t objnum);
  // Keeps the decoded object stream `objnum` for its members to come, in
  // place of one kept before.
  void KeepObjectStream(uint32_t objnum, PdfObjectStreamData* data);
  PdfObject* ParseCompressedObject(PdfObjectTable* table, uint32_t objnum,
                                   PdfParseContext* context);
  PdfObject* ParseStreamMember(const PdfObjectStreamData& stream, PdfObjectTable* table,
                               uint32_t objnum, PdfParseContext* context);
  void AddObjectStart(uint32_t offset) { object_starts_.push_back(offset); }
  // The file size counted from the header.
  uint32_t FileLength() const;

  PdfDocument* document_ = nullptr;
  PdfSyntaxParser syntax_;
  FileRead* file_ = nullptr;
  // Object stream number -> PdfObjectStreamData.
  PtrToPtrMap object_streams_{10};
  int32_t version_ = 0;
  PdfDictionary* trailer_ = nullptr;
  PdfDictionary* encrypt_dict_ = nullptr;
  uint32_t last_xref_offset_ = 0;
  bool xref_stream_ = false;
  bool rebuilt_ = false;
  PdfSecurityHandler* security_handler_ = nullptr;
  PdfCryptoHandler* crypto_handler_ = nullptr;
  ByteString password_;
  PdfXrefEntries entries_;
  // Offsets of every object in the file, of every cross-reference section
  // and of "startxref": an object ends where the next start begins. Sorted
  // once the file is open.
  Array<uint32_t> object_starts_;
  Array<PdfDictionary*> older_trailers_;
  // A definition the scan met of a number it already knew, before any
  // "trailer".
  struct RebuiltDefinition {
    uint32_t offset;
    uint32_t objnum;
    uint16_t generation;
  };
  Array<RebuiltDefinition> later_definitions_;
  // Object streams the rebuild found, in file order; indexed once their
  // data can be decrypted.
  Array<uint32_t> rebuilt_object_streams_;
  bool object_streams_pending_ = false;
  uint32_t rebuilt_catalog_ = 0;
  // The objects being parsed, innermost last: an object stream asked for
  // while it is being parsed itself finds nothing.
  Array<uint32_t> parsing_;
};
