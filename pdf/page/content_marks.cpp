/*
 * Builds the items of a marked-content stack and settles who owns each property dictionary. An
 * item of kind kMarkDirectDict owns a clone, made anew on copy, handed over on move and released
 * on destruction; a property list is borrowed and must outlive the item.
 */
#include "pdf/page/content_marks.h"

#include "pdf/core/pdf_dictionary.h"

ContentMarkItem::ContentMarkItem(const ByteString& tag, const PdfDictionary* dict, bool direct)
    : tag_(tag) {
  if (!dict) return;
  // An MCID wins even over a direct dictionary: its number is kept and no dictionary.
  if (dict->KeyExist("MCID")) {
    kind_ = kMarkMcid;
    mcid_ = dict->GetInteger("MCID");
  } else if (direct) {
    kind_ = kMarkDirectDict;
    dict_ = static_cast<PdfDictionary*>(dict->Clone(false));
  } else {
    kind_ = kMarkPropertyList;
    dict_ = const_cast<PdfDictionary*>(dict);
  }
}

ContentMarkItem::ContentMarkItem(const ContentMarkItem& other)
    : tag_(other.tag_), kind_(other.kind_), dict_(other.dict_), mcid_(other.mcid_) {
  if (kind_ == kMarkDirectDict && dict_) dict_ = static_cast<PdfDictionary*>(dict_->Clone(false));
}

ContentMarkItem::ContentMarkItem(ContentMarkItem&& other) noexcept
    : tag_(other.tag_), kind_(other.kind_), dict_(other.dict_), mcid_(other.mcid_) {
  // Left as a tag alone, the source releases nothing.
  other.kind_ = kMarkTagOnly;
  other.dict_ = nullptr;
}

ContentMarkItem::~ContentMarkItem() {
  if (kind_ == kMarkDirectDict) PdfObject::Release(dict_);
}

void ContentMarkRef::AddMark(const ByteString& tag, const PdfDictionary* dict, bool direct) {
  GetModify()->items.emplace_back(tag, dict, direct);
}

void ContentMarkRef::RemoveLastMark() {
  if (CountItems() == 0) return;
  GetModify()->items.pop_back();
}
