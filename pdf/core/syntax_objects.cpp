// Objects from words: numbers and references, booleans, null, strings,
// names, arrays and dictionaries (with the stream after one).
#include "base/number_parser.h"
#include "base/pdf_escapes.h"
#include "pdf/core/pdf_crypto_handler.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parse_context.h"
#include "pdf/core/pdf_syntax_parser.h"

namespace {

// The result of a parse: the object, or in type-only mode the type reported
// through the context and no object.
PdfObject* TypeOnly(PdfParseContext* context, PdfObjectType type) {
  context->type = type;
  return nullptr;
}

bool IsTypeOnly(const PdfParseContext* context) {
  return context && (context->flags & kPdfParseTypeOnly);
}

}  // namespace

ByteString PdfSyntaxParser::WordAsName() const {
  const ByteString name = DecodePdfName(ByteStringView(word_ + 1, word_length_ - 1));
  return name.GetLength() > static_cast<int32_t>(kMaxNameLength) ? name.Left(kMaxNameLength) : name;
}

PdfObject* PdfSyntaxParser::GetObject(PdfObjectTable* table, uint32_t objnum, uint32_t generation,
                                      PdfParseContext* context) {
  if (context) context->type = 0;
  return ParseObject(table, objnum, generation, context, 0);
}

PdfObject* PdfSyntaxParser::ParseObject(PdfObjectTable* table, uint32_t objnum, uint32_t generation,
                                        PdfParseContext* context, int depth) {
  bool is_number = false;
  ReadWord(&is_number);
  if (word_length_ == 0) return nullptr;
  if (is_number) return ParseNumberOrReference(table, context);

  const bool type_only = IsTypeOnly(context);
  if (WordIs("true") || WordIs("false")) {
    return type_only ? TypeOnly(context, kPdfBoolean) : Allocated(new PdfBoolean(WordIs("true")));
  }
  if (WordIs("null")) return type_only ? TypeOnly(context, kPdfNull) : Allocated(new PdfNull());
  if (WordIs("(") || WordIs("<")) {
    if (type_only) return TypeOnly(context, kPdfString);
    const bool hex = WordIs("<");
    ByteString text = hex ? ReadHexString() : ReadString();
    if (crypto_) crypto_->DecryptString(objnum, generation, text);
    return Allocated(new PdfString(text, hex));
  }
  if (WordIs("[")) {
    if (type_only) return TypeOnly(context, kPdfArray);
    return depth < kMaxNesting ? ParseArray(table, objnum, generation, depth) : nullptr;
  }
  if (word_[0] == '/') {
    if (type_only) return TypeOnly(context, kPdfName);
    return Allocated(new PdfName(WordAsName()));
  }
  if (WordIs("<<")) {
    if (context) context->dict_start = word_start_;
    if (type_only) return TypeOnly(context, kPdfDictionary);
    return depth < kMaxNesting ? ParseDictionary(table, objnum, generation, context, depth)
                               : nullptr;
  }
  // Not the start of an object. The enclosing dictionary must see its ">>".
  if (WordIs(">>")) position_ = word_start_;
  return nullptr;
}

PdfObject* PdfSyntaxParser::ParseNumberOrReference(PdfObjectTable* table,
                                                   PdfParseContext* context) {
  bool is_integer = false;
  NumberValue value;
  ParseNumber(WordView(), &is_integer, &value);
  const uint32_t referred = static_cast<uint32_t>(WordToInt());
  const uint32_t after_number = position_;

  bool is_number = false;
  ReadWord(&is_number);
  if (word_length_ > 0 && is_number) {
    ReadWord(nullptr);
    if (WordIs("R")) {
      if (IsTypeOnly(context)) return TypeOnly(context, kPdfReference);
      return Allocated(new PdfReference(table, referred));
    }
  }
  position_ = after_number;
  if (IsTypeOnly(context)) return TypeOnly(context, kPdfNumber);
  return Allocated(new PdfNumber(is_integer, value));
}

PdfObject* PdfSyntaxParser::ParseArray(PdfObjectTable* table, uint32_t objnum, uint32_t generation,
                                       int depth) {
  auto* array = static_cast<PdfArray*>(Allocated(new PdfArray()));
  if (!array) return nullptr;
  // Ends at "]", or at any word that does not start an object.
  while (PdfObject* element = ParseObject(table, objnum, generation, nullptr, depth + 1)) {
    array->Add(element);
  }
  // An element that could not be allocated ended it early.
  if (out_of_memory_) {
    PdfObject::Release(array);
    return nullptr;
  }
  return array;
}

PdfObject* PdfSyntaxParser::ParseDictionary(PdfObjectTable* table, uint32_t objnum,
                                            uint32_t generation, PdfParseContext* context,
                                            int depth) {
  auto* dict = static_cast<PdfDictionary*>(Allocated(new PdfDictionary()));
  if (!dict) return nullptr;
  for (;;) {
    ReadWord(nullptr);
    // The file ended inside the dictionary, or a value could not be
    // allocated: nothing rather than a dictionary short of it.
    if (word_length_ == 0 || out_of_memory_) {
      PdfObject::Release(dict);
      return nullptr;
    }
    if (WordIs(">>")) break;
    if (word_[0] != '/') continue;  // not a key: skipped
    const ByteString key = WordAsName();
    // A repeated key adds a second entry; lookups find the first.
    dict->AddValue(key, ParseObject(table, objnum, generation, nullptr, depth + 1));
  }
  if (context) context->dict_end = position_;
  if (context && (context->flags & kPdfParseNoStream)) return dict;

  const uint32_t after_dict = position_;
  ReadWord(nullptr);
  if (!WordIs("stream")) {
    position_ = after_dict;
    return dict;
  }
  PdfStream* stream = ReadStream(dict, context, objnum, generation);
  if (!stream) PdfObject::Release(dict);
  return stream;
}
