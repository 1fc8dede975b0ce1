// Objects as PDF text, their strings encrypted for the object they belong
// to. Indirect members are written as references; the encryption
// dictionary stays in the clear.
#include <cstdio>
#include <string>
#include <unordered_set>

#include "base/pdf_escapes.h"
#include "base/text_buf.h"
#include "pdf/core/object_text.h"
#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_crypto_handler.h"
#include "pdf/core/pdf_objects.h"

namespace {

bool IsSkipped(const ByteString& key, const char* const* skipped_keys) {
  for (; skipped_keys && *skipped_keys; ++skipped_keys) {
    if (key == *skipped_keys) return true;
  }
  return false;
}

// Tells the first entry of each key from later ones that repeat it (which
// lookups never see). A big dictionary keeps the keys seen in a set, since a
// lookup per entry in its linear key map would make the write quadratic.
class FirstEntries {
 public:
  explicit FirstEntries(const PdfDictionary* dict)
      : dict_(dict), use_set_(dict->GetCount() > kMaxLookedUp) {}

  bool IsFirst(const ByteString& key, const PdfObject* value) {
    if (!use_set_) return dict_->GetElement(key) == value;
    return seen_.emplace(reinterpret_cast<const char*>(key.GetPtr()), key.GetLength()).second;
  }

 private:
  static constexpr int32_t kMaxLookedUp = 16;
  using KeySet = std::unordered_set<std::string, std::hash<std::string>, std::equal_to<std::string>,
                                    ManagedAllocator<std::string>>;

  const PdfDictionary* dict_;
  const bool use_set_;
  KeySet seen_;
};

}  // namespace

void PdfCreator::WriteObjectBody(TextBuf& buffer, uint32_t objnum, const PdfObject* object,
                                 PdfCryptoHandler* crypto) {
  if (!object) {
    buffer << " null";
    return;
  }
  switch (object->type()) {
    case kPdfBoolean:
      buffer << " " << object->GetString().AsView();
      break;
    case kPdfNumber:
      WriteNumberText(buffer, object->AsNumber());
      break;
    case kPdfString:
      WriteString(buffer, objnum, object->AsString(), crypto);
      break;
    case kPdfName:
      buffer << "/" << EncodePdfName(object->AsName()->GetValue()).AsView();
      break;
    case kPdfArray:
      WriteArrayText(buffer, object->AsArray(), [&](const PdfObject* element) {
        WriteObjectBody(buffer, objnum, element, crypto);
      });
      break;
    case kPdfDictionary:
      buffer << "<<";
      WriteDictionaryEntries(buffer, objnum, object->AsDictionary(), crypto, nullptr);
      buffer << ">>";
      break;
    case kPdfStream:
      // Stream data can only stand in an indirect object: a stream met as a
      // direct member leaves a null, so that its key keeps a value.
      buffer << " null";
      break;
    case kPdfNull:
      buffer << " null";
      break;
    case kPdfReference:
      WriteReferenceText(buffer, object->AsReference()->GetRefObjNum());
      buffer << " ";
      break;
  }
}

void PdfCreator::WriteDictionaryEntries(TextBuf& buffer, uint32_t objnum, const PdfDictionary* dict,
                                        PdfCryptoHandler* crypto, const char* const* skipped_keys) {
  if (dict == encrypt_dict_) crypto = nullptr;
  ByteString key;
  FirstEntries first_entries(dict);
  for (int32_t position = dict->GetStartPosition(); position;) {
    const PdfObject* value = dict->GetNextElement(position, key);
    // A key repeated in the source is read as its first value: writing the
    // others too would leave readers that take the last one a different file.
    if (!first_entries.IsFirst(key, value) || IsSkipped(key, skipped_keys)) continue;
    buffer << "/" << EncodePdfName(key).AsView();
    if (value && value->GetObjNum() != 0) {
      WriteReferenceText(buffer, value->GetObjNum());
      buffer << " ";
    } else {
      WriteObjectBody(buffer, objnum, value, crypto);
    }
  }
}

void PdfCreator::WriteStreamDictionary(TextBuf& buffer, uint32_t objnum, const PdfDictionary* dict,
                                       uint32_t length, bool compressed) {
  static constexpr const char* kStoredLength[] = {"Length", nullptr};
  static constexpr const char* kReplacedByFlate[] = {"Length", "DecodeParms", nullptr};
  buffer << "<<";
  if (dict) {
    WriteDictionaryEntries(buffer, objnum, dict, crypto_,
                           compressed ? kReplacedByFlate : kStoredLength);
  }
  if (compressed) buffer << "/Filter/FlateDecode";
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", length);
  buffer << "/Length " << digits << ">>";
}

void PdfCreator::WriteString(TextBuf& buffer, uint32_t objnum, const PdfString* string,
                             PdfCryptoHandler* crypto) {
  const ByteString& value = string->GetValue();
  if (!crypto) {
    buffer << EncodePdfString(value, string->IsHex()).AsView();
    return;
  }
  uint8_t* encrypted = nullptr;
  uint32_t size = 0;
  if (Encrypt(objnum, value.GetPtr(), static_cast<uint32_t>(value.GetLength()), encrypted, size)) {
    buffer << EncodePdfString(ByteString(encrypted, static_cast<int32_t>(size)), string->IsHex())
                  .AsView();
  }
  MemFree(encrypted);
}

bool PdfCreator::Encrypt(uint32_t objnum, const uint8_t* data, uint32_t size, uint8_t*& out,
                         uint32_t& out_size) {
  out_size = 0;
  const uint32_t room = crypto_->EncryptGetSize(objnum, 0, data, size);
  out = static_cast<uint8_t*>(MemAlloc(room ? room : 1));
  // Bytes left in the clear would be garbage to any reader.
  if (!out || !crypto_->EncryptContent(objnum, 0, data, size, out, out_size) || out_size > room) {
    out_size = 0;
    failed_ = true;
    return false;
  }
  return true;
}
