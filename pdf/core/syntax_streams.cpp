// Stream data after its dictionary, and re-pointing a stream at its data.
#include <algorithm>
#include <cstring>

#include "base/binary_buf.h"
#include "base/memory_manager.h"
#include "pdf/core/pdf_crypto_handler.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parse_context.h"
#include "pdf/core/pdf_syntax_parser.h"

namespace {

constexpr char kEndStream[] = "endstream";
// Nine, because sizeof also counts the terminating NUL.
constexpr int32_t kEndStreamLength = sizeof(kEndStream) - 1;

}  // namespace

// The value is as the file gives it, possibly negative or too large; ReadStream limits it. A
// reference without an object table cannot be resolved and counts as 0.
int64_t PdfSyntaxParser::StoredStreamLength(const PdfDictionary* dict) const {
  const PdfObject* length = dict->GetElement("Length");
  if (!length) return 0;
  const PdfReference* reference = length->AsReference();
  if (reference && !reference->GetTable()) return 0;
  return length->GetInteger();
}

// Settles the data length first, then lets MakeStream build the stream from the start of the data,
// and finally consumes the closing keyword. The context, when given, receives the positions where
// the data starts and ends.
PdfStream* PdfSyntaxParser::ReadStream(PdfDictionary* dict, PdfParseContext* context,
                                       uint32_t objnum, uint32_t generation) {
  // Read first: an indirect Length loads another object through the table.
  const int64_t stored_length = StoredStreamLength(dict);
  // Tested on the stored value before it is clipped, so an excessive Length refuses the stream
  // however short the file is.
  if (stored_length > kMaxStreamLength) return nullptr;

  ToNextLine();
  const uint32_t data_start = position_;
  if (context) context->data_start = data_start;

  // A Length can never reach past the file: clipped to what is left there.
  const uint64_t data_offset = AbsolutePosition();
  const uint64_t bytes_left = file_size_ > data_offset ? file_size_ - data_offset : 0;
  uint32_t length = static_cast<uint32_t>(
      std::clamp<int64_t>(stored_length, 0, static_cast<int64_t>(bytes_left)));

  // An encrypted stream keeps its clipped Length; the check against the closing keyword below is
  // made for plain data only.
  const bool decrypt = crypto_ && objnum != unencrypted_objnum_;
  if (!decrypt) {
    // A Length that does not end at "endstream" is measured again.
    position_ = data_start + length;
    ReadWord(nullptr);
    // The word length is tested first so that memcmp looks only at bytes ReadWord has stored. A
    // longer word that begins with "endstream" is accepted too.
    if (word_length_ < kEndStreamLength || std::memcmp(word_, kEndStream, kEndStreamLength) != 0) {
      position_ = data_start;
      // The distance from the start of the data to the keyword is the new length: data at 200 and
      // "endstream" at 1450 give 1250. If the keyword is not found, the clipped length stays.
      const int64_t distance = FindTag(kEndStream, 0);
      if (distance >= 0) length = static_cast<uint32_t>(distance);
    }
  }
  // The dictionary must agree with the length used; this also replaces an indirect Length by a
  // direct number.
  if (length != stored_length && !dict->SetAtInteger("Length", static_cast<int32_t>(length))) {
    out_of_memory_ = true;
    return nullptr;
  }

  // Measuring has moved the position, and MakeStream works from the start of the data.
  position_ = data_start;
  PdfStream* stream = MakeStream(dict, length, decrypt, objnum, generation);
  if (!stream) return nullptr;
  if (context) context->data_end = position_;
  ReadWord(nullptr);  // "endstream"
  return stream;
}

// Builds either a stream that refers to a range of the file or one that holds its bytes in memory,
// already decrypted. The file variant gets the crypto handler instead.
PdfStream* PdfSyntaxParser::MakeStream(PdfDictionary* dict, uint32_t length, bool decrypt,
                                       uint32_t objnum, uint32_t generation) {
  if (keep_streams_in_file_) {
    auto* stream = static_cast<PdfStream*>(Allocated(
        new PdfStream(file_, decrypt ? crypto_ : nullptr, static_cast<uint32_t>(AbsolutePosition()),
                      length, dict, static_cast<int32_t>(generation))));
    // Nothing was read here, so the position is moved past the data by hand; ReadStream then
    // records data_end and reads the closing keyword from there.
    if (stream) position_ += length;
    return stream;
  }
  uint8_t* data = nullptr;
  if (length > 0) {
    data = static_cast<uint8_t*>(MemAlloc(length));
    if (!data) out_of_memory_ = true;
    if (!data || !ReadBlock(data, length)) {
      MemFree(data);
      return nullptr;
    }
  }
  uint32_t size = length;
  if (decrypt && length > 0) {
    BinaryBuf decrypted;
    crypto_->DecryptData(objnum, generation, data, length, decrypted);
    // The encrypted copy must be freed before its pointer is overwritten. Size is taken from the
    // decrypted buffer, as it may differ from the stored length.
    MemFree(data);
    size = static_cast<uint32_t>(decrypted.GetSize());
    data = decrypted.DetachBuffer();
  }
  auto* stream = static_cast<PdfStream*>(Allocated(new PdfStream(data, size, dict)));
  if (!stream) MemFree(data);
  return stream;
}

// Parses the object header and dictionary at the position again and points the existing stream
// object at its data there, so pointers to that object stay valid. Returns false, with the stream
// untouched, if no dictionary is found.
bool PdfSyntaxParser::ReloadStreamAt(PdfObjectTable* table, uint32_t position, PdfStream* stream) {
  position_ = position;
  ReadWord(nullptr);  // the object number
  const uint32_t generation = static_cast<uint32_t>(GetDirectNum());
  ReadWord(nullptr);  // "obj"
  PdfParseContext context;
  // Keeps GetObject from building a second stream; the dictionary alone is wanted, and the
  // "stream" keyword is read below.
  context.flags = kPdfParseNoStream;
  PdfObject* object = GetObject(table, stream->GetObjNum(), generation, &context);
  PdfDictionary* dict = object ? object->AsDictionary() : nullptr;
  if (!dict) {
    PdfObject::Release(object);
    return false;
  }
  ReadWord(nullptr);  // "stream"
  ToNextLine();
  const bool decrypt = crypto_ && stream->GetObjNum() != unencrypted_objnum_;
  stream->SetFileData(file_, decrypt ? crypto_ : nullptr, static_cast<uint32_t>(AbsolutePosition()),
                      dict);
  return true;
}
