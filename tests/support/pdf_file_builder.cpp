/*
 * Writes PDF files piece by piece, with control over details that a normal writer would hide, so
 * that tests can have exact layouts and deliberate errors. Adding or freeing an object records it
 * in pending_; EndSection turns what is pending into a table, a cross-reference stream or both,
 * and starts the next section empty. Finish fills in the Prev values left open and appends
 * startxref, so objects have to be added before EndSection and sections ended before Finish.
 * Offsets count from the %PDF header and not from the start of a prefix. Override options replace
 * single computed values, and the rest of the file stays consistent.
 */
#include "tests/support/pdf_file_builder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "tests/support/test_cipher.h"

namespace kqtest {
namespace {

// Ten digits stand in for a Prev that names a section written later.
constexpr char kPrevPlaceholder[] = "/Prev 0000000000";

std::string Decimal(uint64_t value) { return std::to_string(value); }

// The loop takes unsigned char because a negative char would index outside the digits. Byte 0xE2
// becomes "E2", and an empty string "<>".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "<";
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text + ">";
}

// "<< /Key value ... >>" over the merged entries; empty values are dropped.
std::string DictionaryText(const std::map<std::string, std::string>& entries) {
  std::string text = "<<";
  for (const auto& [key, value] : entries) {
    // Dropping empty values lets a first section go without Prev, and lets a test remove a key by
    // overriding it with "".
    if (!value.empty()) text += " /" + key + " " + value;
  }
  return text + " >>";
}

// Runs of consecutive numbers as "first count" pairs.
std::vector<std::pair<uint32_t, uint32_t>> Runs(const std::vector<uint32_t>& numbers) {
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (const uint32_t number : numbers) {
    // A number that follows the last run directly extends it: 0, 3, 4, 5, 9 give (0, 1), (3, 3),
    // (9, 1). The numbers must come in ascending order, as the keys of a std::map do.
    if (!runs.empty() && runs.back().first + runs.back().second == number) {
      ++runs.back().second;
    } else {
      runs.emplace_back(number, 1);
    }
  }
  return runs;
}

void AppendBigEndian(std::string& out, uint64_t value, int width) {
  // Bytes beyond the eighth are written as zero, since shifting a 64-bit value by 64 or more is
  // undefined. 0x1234 at width 4 gives 00 00 12 34; a narrower width keeps the low bytes, and
  // width 0 writes nothing.
  for (int i = width - 1; i >= 0; --i) out += static_cast<char>(i < 8 ? value >> (8 * i) : 0);
}

// PNG Up prediction of rows of `columns` bytes.
std::string PredictUp(const std::string& rows, size_t columns) {
  std::string out;
  std::string previous(columns, '\0');
  for (size_t start = 0; start + columns <= rows.size(); start += columns) {
    // Each row starts with its filter type, 2 for Up, and then holds differences to the row above,
    // the first row being compared with zeros. With two columns, rows 01 05 and 01 09 become 02 01
    // 05 and 02 00 04.
    out += '\2';
    for (size_t i = 0; i < columns; ++i) {
      out += static_cast<char>(rows[start + i] - previous[i]);
      previous[i] = rows[start + i];
    }
  }
  return out;
}

}  // namespace

std::string Deflate(const std::string& data) {
  // compressBound gives the largest size the result can have; compress then sets `size` to the
  // real one, and the string is cut to it.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())) != Z_OK) {
    throw std::runtime_error("zlib compress failed");
  }
  out.resize(size);
  return out;
}

PdfFileBuilder::PdfFileBuilder(const std::string& version, const std::string& prefix)
    : out_(prefix), prefix_size_(prefix.size()) {
  // The four bytes above 127 in the second line mark the file as binary for programs that would
  // otherwise treat it as text.
  out_ += "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
}

// The position is taken before the header is written, so the entry points at the object number.
// Adding a number again in a later section makes a new entry and leaves the old bytes where they
// are.
void PdfFileBuilder::AddObject(uint32_t objnum, const std::string& body, uint16_t generation) {
  Use(objnum);
  offsets_[objnum] = Position();
  pending_[objnum] = {Entry::kInFile, Position(), generation};
  out_ += Decimal(objnum) + " " + Decimal(generation) + " obj\n" + body + "\nendobj\n";
}

void PdfFileBuilder::WriteStreamObject(uint32_t objnum, uint16_t generation,
                                       const std::string& dict, const std::string& data) {
  Use(objnum);
  offsets_[objnum] = Position();
  pending_[objnum] = {Entry::kInFile, Position(), generation};
  out_ += Decimal(objnum) + " " + Decimal(generation) + " obj\n" + dict + "\nstream\n";
  out_ += data;
  out_ += "\nendstream\nendobj\n";
}

void PdfFileBuilder::AddStream(uint32_t objnum, const std::string& dict, const std::string& data,
                               const StreamOptions& options, uint16_t generation) {
  // Compression comes before encryption, as a reader decrypts first and then applies the filters.
  // Length is taken from the final bytes, unless length_text puts another value in its place.
  std::string stored = options.flate ? Deflate(data) : data;
  if (encrypted_ && !options.clear) stored = TestCipher::Apply(objnum, generation, stored);
  const std::string length = options.length_text.empty() ? Decimal(stored.size())
                                                         : options.length_text;
  std::string dict_text = "<< " + dict + " /Length " + length;
  if (options.flate) dict_text += " /Filter /FlateDecode";
  WriteStreamObject(objnum, generation, dict_text + " >>", stored);
}

void PdfFileBuilder::AddObjectStream(uint32_t objnum,
                                     const std::vector<std::pair<uint32_t, std::string>>& members,
                                     const ObjectStreamOptions& options) {
  std::string header;
  std::string bodies;
  for (size_t i = 0; i < members.size(); ++i) {
    const auto& [member, body] = members[i];
    // The header pairs each member's number with its offset in the bodies, the newline after each
    // body included. The catalog "<< /Type /Catalog /Pages 2 0 R >>" has 33 characters, so with
    // object 2 next the header starts "1 0 2 34".
    header += Decimal(member) + " " + Decimal(bodies.size()) + " ";
    bodies += body + "\n";
    Use(member);
    // For a compressed entry the second field is the object stream's number and the third the
    // member's index, in place of offset and generation.
    pending_[member] = {Entry::kCompressed, objnum, i};
  }
  header += "\n";
  std::string stored = header + bodies;
  if (options.flate) stored = Deflate(stored);
  if (encrypted_) stored = TestCipher::Apply(objnum, 0, stored);

  const auto pick = [](const std::string& text, uint64_t value) {
    return text.empty() ? Decimal(value) : text;
  };
  // First is the size of the header before compression, because readers apply it to the decoded
  // data, while Length counts the stored bytes.
  std::string dict = "<< /Type /ObjStm /N " + pick(options.n_text, members.size()) + " /First " +
                     pick(options.first_text, header.size()) + " /Length " +
                     pick(options.length_text, stored.size());
  if (options.flate) dict += " /Filter /FlateDecode";
  WriteStreamObject(objnum, 0, dict + " >>", stored);
}

// Writes nothing to the body: the object only gets a free row in the next section, with the
// generation that a reuse of its number would take.
void PdfFileBuilder::FreeObject(uint32_t objnum, uint16_t next_generation) {
  Use(objnum);
  pending_[objnum] = {Entry::kFree, 0, next_generation};
}

// The cipher works by object number and generation, so both must be those of the object that the
// string is placed in.
std::string PdfFileBuilder::String(uint32_t objnum, const std::string& bytes,
                                   uint16_t generation) const {
  return Hex(encrypted_ ? TestCipher::Apply(objnum, generation, bytes) : bytes);
}

std::string PdfFileBuilder::PrevValue(const SectionOptions& options) {
  // Skipping 6 characters passes "/Prev " and leaves the ten zeros; DictionaryText puts the key
  // back in front, so that EndSection can find the whole placeholder.
  if (options.prev_section) return kPrevPlaceholder + 6;
  return section_offsets_.empty() ? "" : Decimal(section_offsets_.back());
}

std::string PdfFileBuilder::TrailerText(const SectionOptions& options,
                                        const std::map<std::string, std::string>& computed,
                                        bool main) {
  std::map<std::string, std::string> entries;
  // The stream of a hybrid section is not a main one: it gets neither the shared trailer entries
  // nor a Prev, which stand in the classic trailer.
  if (main) {
    entries = trailer_;
    entries["Prev"] = PrevValue(options);
  }
  entries["Size"] = Decimal(size_);
  for (const auto& [key, value] : computed) entries[key] = value;
  // Later assignments win, so a test's own trailer entries override the shared and the computed
  // ones, Size and Length included.
  for (const auto& [key, value] : options.trailer) entries[key] = value;
  return DictionaryText(entries);
}

void PdfFileBuilder::EndSection(const SectionOptions& options) {
  Entries entries;
  entries.swap(pending_);
  // The first section lists object 0 as the head of the free list with generation 65535. emplace
  // leaves an entry for object 0 alone if the test has already made one.
  if (first_section_) entries.emplace(0, Entry{Entry::kFree, 0, 65535});
  first_section_ = false;

  SectionOptions effective = options;
  if (options.kind == XrefKind::kHybrid) {
    Entries compressed;
    // A classic table has no row type for compressed objects, so they move to the stream and the
    // rest stays for the table.
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->second.kind == Entry::kCompressed) {
        compressed.insert(*it);
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
    SectionOptions stream_options;
    stream_options.stream = options.stream;
    stream_options.rows = options.rows;
    const uint32_t xref_stream = size_;
    // The stream is written first because the table has to list it, and its offset goes into
    // XRefStm. size_ is read before the call, as the stream takes that value for its own number.
    const uint32_t stream_offset = WriteXrefStream(compressed, stream_options, false);
    entries[xref_stream] = {Entry::kInFile, stream_offset, 0};
    // A test that has set XRefStm itself keeps its value, for example to point somewhere else.
    if (!effective.trailer.count("XRefStm")) effective.trailer["XRefStm"] = Decimal(stream_offset);
  }

  if (options.kind == XrefKind::kStream) {
    section_offsets_.push_back(WriteXrefStream(entries, effective, true));
  } else {
    const uint32_t offset = Position();
    WriteClassic(entries, effective);
    section_offsets_.push_back(offset);
  }
  if (options.prev_section) {
    // The search starts at this section, so it cannot hit the placeholder of an earlier one.
    // Section offsets leave out the prefix, which is added here because out_ contains it.
    const size_t at = out_.find(kPrevPlaceholder, prefix_size_ + section_offsets_.back());
    prev_patches_.emplace_back(at + 6, *options.prev_section);
  }
}

void PdfFileBuilder::WriteClassic(const Entries& entries, const SectionOptions& options) {
  std::vector<uint32_t> numbers;
  for (const auto& entry : entries) numbers.push_back(entry.first);
  out_ += "xref\n";
  size_t header_index = 0;
  for (const auto& [first, count] : Runs(numbers)) {
    // Given headers replace the computed ones in order, starting with the first run; the rows
    // below still follow the real run.
    out_ += header_index < options.subsection_headers.size()
                ? options.subsection_headers[header_index]
                : Decimal(first) + " " + Decimal(count);
    ++header_index;
    out_ += "\n";
    for (uint32_t objnum = first; objnum < first + count; ++objnum) {
      const auto replaced = options.entries.find(objnum);
      // A replacement is written as it is, so it has to bring its own line end. It takes effect
      // only for a number that this section lists.
      if (replaced != options.entries.end()) {
        out_ += replaced->second;
        continue;
      }
      const Entry& entry = entries.at(objnum);
      if (entry.kind == Entry::kCompressed) {
        throw std::logic_error("a classic table cannot list compressed objects: use kHybrid");
      }
      char text[24];
      // A row is 20 bytes long, with a space before the newline, because readers find rows by
      // multiplying.
      std::snprintf(text, sizeof text, "%010llu %05llu %c \n",
                    static_cast<unsigned long long>(entry.field2),
                    static_cast<unsigned long long>(entry.field3),
                    entry.kind == Entry::kFree ? 'f' : 'n');
      out_ += text;
    }
  }
  out_ += "trailer\n" + TrailerText(options, {}, true) + "\n";
}

uint32_t PdfFileBuilder::WriteXrefStream(Entries entries, const SectionOptions& options,
                                         bool main) {
  const uint32_t objnum = size_;
  // Claims the number before the trailer is made, so that Size covers the stream itself. The
  // stream also lists itself, at the offset where its object starts.
  Use(objnum);
  const uint32_t offset = Position();
  entries[objnum] = {Entry::kInFile, offset, 0};

  const XrefStreamOptions& layout = options.stream;
  if (!layout.write_index) {
    // Without Index a reader takes the rows as objects 0 to Size - 1, so each number needs a row.
    // emplace adds free rows in the gaps and keeps the entries already there.
    for (uint32_t number = 0; number < size_; ++number) entries.emplace(number, Entry{Entry::kFree, 0, 0});
  }
  std::vector<uint32_t> numbers;
  std::string rows;
  for (const auto& [number, entry] : entries) {
    numbers.push_back(number);
    uint64_t type = entry.kind == Entry::kFree ? 0 : entry.kind == Entry::kInFile ? 1 : 2;
    uint64_t field2 = entry.field2;
    uint64_t field3 = entry.field3;
    const auto replaced = options.rows.find(number);
    if (replaced != options.rows.end()) {
      // A replaced row sets the type and the second field, and the third becomes 0.
      std::tie(type, field2) = replaced->second;
      field3 = 0;
    }
    AppendBigEndian(rows, type, layout.widths[0]);
    AppendBigEndian(rows, field2, layout.widths[1]);
    AppendBigEndian(rows, field3, layout.widths[2]);
  }

  const int columns = layout.widths[0] + layout.widths[1] + layout.widths[2];
  std::map<std::string, std::string> computed = {
      {"Type", "/XRef"},
      {"W", "[" + Decimal(layout.widths[0]) + " " + Decimal(layout.widths[1]) + " " +
                Decimal(layout.widths[2]) + "]"}};
  if (layout.write_index) {
    std::string index = "[";
    for (const auto& [first, count] : Runs(numbers)) index += Decimal(first) + " " + Decimal(count) + " ";
    computed["Index"] = index + "]";
  }
  std::string data = rows;
  if (layout.flate) {
    if (layout.predictor) {
      data = PredictUp(rows, columns);
      // Columns is the row width without the filter byte: widths of 1, 4 and 2 give 7, while each
      // predicted row takes 8 bytes.
      computed["DecodeParms"] = "<< /Columns " + Decimal(columns) + " /Predictor 12 >>";
    }
    data = Deflate(data);
    computed["Filter"] = "/FlateDecode";
  }
  // The cut counts bytes of the stored data, after any compression, and min keeps the unsigned
  // subtraction from wrapping: 35 bytes less 10 leave 25, less 50 leave none. Length is set
  // afterwards and so matches the shortened data.
  data.resize(data.size() - std::min<size_t>(options.cut_rows, data.size()));
  computed["Length"] = Decimal(data.size());

  offsets_[objnum] = offset;
  out_ += Decimal(objnum) + " 0 obj\n" + TrailerText(options, computed, main) + "\nstream\n";
  out_ += data;
  out_ += "\nendstream\nendobj\n";
  return offset;
}

std::string PdfFileBuilder::Finish(std::optional<uint64_t> startxref) {
  for (const auto& [at, section] : prev_patches_) {
    char digits[16];
    // A Prev that names a section never written makes at() throw std::out_of_range. Ten digits
    // replace ten, so nothing after them moves and the recorded offsets stay right.
    std::snprintf(digits, sizeof digits, "%010u", section_offsets_.at(section));
    out_.replace(at, 10, digits);
  }
  // The caller's value wins, even a wrong one; otherwise it is the last section's offset, or 0 if
  // no section was ended.
  const uint64_t target = startxref ? *startxref
                                    : section_offsets_.empty() ? 0 : section_offsets_.back();
  out_ += "startxref\n" + Decimal(target) + "\n%%EOF\n";
  return out_;
}

}  // namespace kqtest
