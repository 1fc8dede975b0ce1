// Writes PDF files byte by byte for parser tests and benchmarks: objects,
// streams (raw, or deflated by zlib directly), object streams, classic
// cross-reference sections with subsections and free entries, cross-
// reference streams with chosen W and Index, hybrid sections, updates with
// Prev, a junk prefix and the test cipher. Each fault a test asks for is
// written with every other offset right.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kqtest {

enum class XrefKind {
  kClassic,  // an "xref" table and a "trailer" dictionary
  kStream,   // a cross-reference stream
  kHybrid,   // a classic table whose trailer names a stream (XRefStm) of the compressed objects
};

struct StreamOptions {
  bool flate = false;
  // Left in the clear in an encrypted file (a Metadata stream with
  // EncryptMetadata false).
  bool clear = false;
  // Written as the Length value instead of the data's size ("12 0 R").
  std::string length_text;
};

struct ObjectStreamOptions {
  bool flate = true;
  // Written instead of the computed values when set.
  std::string n_text;
  std::string first_text;
  std::string length_text;
};

// The rows of a cross-reference stream.
struct XrefStreamOptions {
  int widths[3] = {1, 4, 2};
  // Without Index the rows cover 0 to Size - 1.
  bool write_index = true;
  bool flate = true;
  // PNG Up predictor on the rows (flate only).
  bool predictor = false;
};

// One section's cross-reference data, and the faults to put in it.
struct SectionOptions {
  XrefKind kind = XrefKind::kClassic;
  XrefStreamOptions stream;
  // Trailer (or stream dictionary) entries by key, as value text, over the
  // builder's own and the computed ones (Size, Prev, XRefStm); an empty
  // text removes the entry.
  std::map<std::string, std::string> trailer;
  // Prev names this section (0 the oldest; its own index for a loop)
  // instead of the one before; a later section is patched in afterwards.
  std::optional<int> prev_section;
  // Classic: headers written instead of the computed ones, in order ("1 5").
  std::vector<std::string> subsection_headers;
  // Classic: 20-byte entries written instead of the computed ones, by
  // object number.
  std::map<uint32_t, std::string> entries;
  // Stream: rows (type, field 2) written instead of the computed ones, by
  // object number; field 3 is 0.
  std::map<uint32_t, std::pair<uint64_t, uint64_t>> rows;
  // Stream: bytes cut from the end of the encoded rows.
  uint32_t cut_rows = 0;
};

class PdfFileBuilder {
 public:
  // `prefix` is junk written before the header; offsets count from the
  // header, as the file states them.
  explicit PdfFileBuilder(const std::string& version = "1.7", const std::string& prefix = "");

  // Strings and streams written from now on are encrypted with the test
  // cipher by object and generation number; cross-reference streams and
  // the members of object streams are not.
  void SetEncrypted(bool encrypted) { encrypted_ = encrypted; }
  // An entry of every trailer from now on ("Root", "1 0 R").
  void SetTrailer(const std::string& key, const std::string& value) { trailer_[key] = value; }

  // "num gen obj", the body, "endobj".
  void AddObject(uint32_t objnum, const std::string& body, uint16_t generation = 0);
  // A stream object; `dict` holds the dictionary's entries other than
  // Length and Filter ("/Type /XObject").
  void AddStream(uint32_t objnum, const std::string& dict, const std::string& data,
                 const StreamOptions& options = {}, uint16_t generation = 0);
  void AddStream(uint32_t objnum, const std::string& dict, const std::string& data, bool flate) {
    StreamOptions options;
    options.flate = flate;
    AddStream(objnum, dict, data, options);
  }
  // An object stream holding the bodies of `members` in order.
  void AddObjectStream(uint32_t objnum, const std::vector<std::pair<uint32_t, std::string>>& members,
                       const ObjectStreamOptions& options = {});
  // A free entry in the current section.
  void FreeObject(uint32_t objnum, uint16_t next_generation = 1);
  // Bytes written as they are.
  void AddRaw(const std::string& bytes) { out_ += bytes; }

  // A literal string as the file holds it: hexadecimal, encrypted with the
  // object's numbers when the builder encrypts.
  std::string String(uint32_t objnum, const std::string& bytes, uint16_t generation = 0) const;

  // Writes the cross-reference data of the objects added since the last
  // section, and its trailer.
  void EndSection(const SectionOptions& options = {});
  // Adds "startxref", the last section's offset (or `startxref`) and
  // "%%EOF", and returns the file.
  std::string Finish(std::optional<uint64_t> startxref = std::nullopt);

  // The offset (from the header) where an object was last written.
  uint32_t OffsetOf(uint32_t objnum) const { return offsets_.at(objnum); }
  // The offset of a section's "xref" or cross-reference stream.
  uint32_t SectionOffset(int index) const { return section_offsets_.at(index); }
  // The number one past the highest object number used.
  uint32_t Size() const { return size_; }

 private:
  struct Entry {
    enum Kind { kFree, kInFile, kCompressed } kind;
    uint64_t field2;  // next free number, offset or object stream number
    uint64_t field3;  // generation or index in the object stream
  };
  using Entries = std::map<uint32_t, Entry>;

  uint32_t Position() const { return static_cast<uint32_t>(out_.size() - prefix_size_); }
  void Use(uint32_t objnum) { size_ = std::max(size_, objnum + 1); }
  void WriteStreamObject(uint32_t objnum, uint16_t generation, const std::string& dict,
                         const std::string& data);
  // The trailer (or stream dictionary) of a section: the builder's entries
  // and Prev for the `main` data of a section (not a hybrid's stream), Size,
  // the `computed` ones, then the section's own.
  std::string TrailerText(const SectionOptions& options,
                          const std::map<std::string, std::string>& computed, bool main);
  void WriteClassic(const Entries& entries, const SectionOptions& options);
  // Writes a cross-reference stream of `entries` (its own entry added) and
  // returns its offset.
  uint32_t WriteXrefStream(Entries entries, const SectionOptions& options, bool main);
  std::string PrevValue(const SectionOptions& options);

  std::string out_;
  size_t prefix_size_;
  bool encrypted_ = false;
  std::map<std::string, std::string> trailer_;
  Entries pending_;  // entries of the section being built
  std::map<uint32_t, uint32_t> offsets_;
  std::vector<uint32_t> section_offsets_;
  // Prev values written as ten placeholder digits, by position, with the
  // section they name.
  std::vector<std::pair<size_t, int>> prev_patches_;
  uint32_t size_ = 1;
  bool first_section_ = true;
};

// `data` deflated by zlib.
std::string Deflate(const std::string& data);

}  // namespace kqtest
