#include "pdf/page/object_holder.h"

#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/page_object.h"

PdfPageObjectHolder::~PdfPageObjectHolder() {
  if (owns_objects_) {
    for (PtrList::Node* node = objects_.GetHeadPosition(); node; node = node->next) {
      delete static_cast<PdfPageObject*>(node->data);
    }
  }
  objects_.RemoveAll();
}

PdfObject* PdfPageObjectHolder::GetInheritedAttribute(const PdfDictionary* dict,
                                                      ByteStringView key) {
  for (int level = 0; dict && level <= kMaxInheritLevel; ++level) {
    if (PdfObject* value = FollowReferences(dict->GetElement(key))) return value;
    const PdfDictionary* parent = dict->GetDict("Parent");
    if (parent == dict) return nullptr;
    dict = parent;
  }
  return nullptr;
}

PtrList::Node* PdfPageObjectHolder::InsertObject(PtrList::Node* position, PdfPageObject* object) {
  return position ? objects_.InsertAfter(position, object) : objects_.AddHead(object);
}

void PdfPageObjectHolder::LoadTransparencyGroup() {
  const PdfDictionary* group = dict_ ? dict_->GetDict("Group") : nullptr;
  if (!group || group->GetString("S") != "Transparency") return;
  transparency_ |= kTransparencyGroup;
  if (group->GetInteger("I")) transparency_ |= kTransparencyIsolated;
  if (group->GetInteger("K")) transparency_ |= kTransparencyKnockout;
}
