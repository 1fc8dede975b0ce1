// How the content generator names resources: found by value in the holder's
// Resources while the holder is small, else added under an invented name.
#include <cstring>
#include <memory>
#include <vector>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_scalars.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/color_space.h"
#include "pdf/page/content_generator.h"
#include "pdf/page/object_holder.h"
#include "pdf/page/pdf_color.h"
#include "pdf/page/pdf_font.h"
#include "pdf/page/resource_name_map.h"

namespace {

// The number n of a key "<prefix>n" (n from 1, no leading zero); 0 else.
int64_t NumberAfterPrefix(ByteStringView key, ByteStringView prefix) {
  const int32_t length = key.GetLength();
  const int32_t start = prefix.GetLength();
  // At least one and at most nine digits may follow the prefix, which keeps the number small
  // enough for the int32_t counts it is compared with. The test also makes sure the bytes read
  // below exist.
  if (length <= start || length > start + 9) return 0;
  if (ByteStringView(key.GetPtr(), start) != prefix || key.GetPtr()[start] == '0') return 0;
  int64_t number = 0;
  for (int32_t i = start; i < length; ++i) {
    const uint8_t digit = key.GetPtr()[i];
    // A single non-digit rejects the key: with the prefix "KVF", "KVF12" gives 12 while "KVF1a"
    // gives 0.
    if (digit < '0' || digit > '9') return 0;
    number = number * 10 + (digit - '0');
  }
  return number;
}

// The first n from 1 for which "<prefix>n" is no key of the dictionary, in
// one walk over its keys.
ByteString FirstFreeName(const PdfDictionary* dict, ByteStringView prefix) {
  const int32_t count = dict->GetCount();
  // A dictionary of count entries can take at most count numbers, so one of 1 to count + 1 is
  // free. Slot 0 goes unused and slot count + 1 is never set, which is what stops the search
  // below.
  std::vector<bool, ManagedAllocator<bool>> taken(static_cast<size_t>(count) + 2);
  ByteString key;
  for (int32_t position = dict->GetStartPosition(); position;) {
    dict->GetNextElement(position, key);
    const int64_t n = NumberAfterPrefix(key.AsView(), prefix);
    // Larger numbers can be ignored. With three keys KVF1, KVF7 and Helv, the 7 uses up an entry
    // without filling a low slot, and the result is KVF2.
    if (n > 0 && n <= count) taken[n] = true;
  }
  int32_t n = 1;
  while (taken[n]) ++n;
  ByteString name;
  // The length is passed because a string view need not end in a zero byte.
  name.Format("%.*s%d", prefix.GetLength(), reinterpret_cast<const char*>(prefix.GetPtr()), n);
  return name;
}

// Whether the entry's value is a name equal to `name`.
bool IsName(const PdfObject* value, const char* name) {
  return value && value->type() == kPdfName && value->GetString() == name;
}

// A generated ExtGState dictionary that sets exactly the five values of
// the state (Type aside).
bool SetsExactly(const PdfDictionary* dict, const PdfGeneralState& state) {
  // An unknown key or a differing value fails at once; a missing key is caught by the count at the
  // end. Both matter, since an extra entry would change more than the state asks for and an absent
  // one would leave an earlier value in force.
  if (!dict) return false;
  int32_t keys = 0;
  ByteString key;
  for (int32_t position = dict->GetStartPosition(); position;) {
    // Entries may be references, so the comparison is made on the objects they lead to.
    const PdfObject* value = FollowReferences(dict->GetNextElement(position, key));
    if (key == "Type") continue;
    ++keys;
    bool same = false;
    if (key == "BM") {
      same = IsName(value, state.blend_mode);
    } else if (key == "SMask") {
      same = state.soft_mask ? value && state.soft_mask->IsIdentical(value) : IsName(value, "None");
    } else if (key == "CA" || key == "ca") {
      // The alphas are compared exactly; a near match is treated as a different state and gets its
      // own dictionary.
      same = value && value->type() == kPdfNumber &&
             value->GetNumber() == (key == "CA" ? state.stroke_alpha : state.fill_alpha);
    } else if (key == "AIS") {
      same = value && value->type() == kPdfBoolean &&
             (value->GetInteger() != 0) == (state.alpha_is_shape != 0);
    }
    if (!same) return false;
  }
  return keys == 5;
}

// Null when memory runs out.
PdfDictionary* NewExtGState(const PdfGeneralState& state) {
  // The owner releases the half-built dictionary on each early return. Only a complete one is
  // handed to the caller by release().
  std::unique_ptr<PdfDictionary, PdfObjectRelease> dict(new PdfDictionary());
  if (!dict || !dict->SetAtName("BM", state.blend_mode)) return nullptr;
  if (state.soft_mask) {
    // The state keeps its mask; the dictionary receives a clone of it.
    PdfObject* mask = state.soft_mask->Clone(false);
    if (!mask) return nullptr;
    dict->SetAt("SMask", mask);
  } else if (!dict->SetAtName("SMask", "None")) {
    return nullptr;
  }
  if (!dict->SetAtNumber("CA", state.stroke_alpha) || !dict->SetAtNumber("ca", state.fill_alpha)) {
    return nullptr;
  }
  PdfObject* alpha_is_shape = new PdfBoolean(state.alpha_is_shape != 0);
  dict->SetAt("AIS", alpha_is_shape);
  return alpha_is_shape ? dict.release() : nullptr;
}

// Soft masks are compared by address, so equal masks held in two objects count as different. That
// costs a further look for a matching dictionary, not a wrong result. Flatness and rendering
// intent are left out because they have operators of their own.
bool SameBlending(const PdfGeneralState& a, const PdfGeneralState& b) {
  return std::strcmp(a.blend_mode, b.blend_mode) == 0 && a.soft_mask == b.soft_mask &&
         a.stroke_alpha == b.stroke_alpha && a.fill_alpha == b.fill_alpha &&
         a.alpha_is_shape == b.alpha_is_shape;
}

}  // namespace

bool PdfContentGenerator::ListResource(PdfDictionary* category_dict, const ByteString& name,
                                       uint32_t objnum) {
  PdfObjectTable* table = holder_->GetDocument()->GetTable();
  bool listed = false;
  if (ReusesByValue()) {
    // Precondition of the other branch: the name must not be in the dictionary yet, as AddValue is
    // used there without looking for it.
    listed = category_dict->SetAtReference(name.AsView(), table, objnum);
  } else {
    // Invented names are new: no search for an entry to replace.
    PdfObject* reference = new PdfReference(table, objnum);
    category_dict->AddValue(name.AsView(), reference);
    listed = reference != nullptr;
  }
  if (!listed) out_of_memory_ = true;
  return listed;
}

// Reuse walks a whole category for each lookup, so its cost grows with objects times entries;
// above the limit equal resources may be listed more than once instead. The answer follows the
// current object count, so the list must not cross the limit between choosing a name and listing
// it.
bool PdfContentGenerator::ReusesByValue() const {
  return holder_->GetObjectList().GetCount() <= kMaxObjectsForReuse;
}

// Creates the Resources on first need, as an indirect object that the holder's dictionary refers
// to. The holder learns of it last, once the reference is in place.
PdfDictionary* PdfContentGenerator::GetResources() {
  if (PdfDictionary* resources = holder_->GetResources()) return resources;
  PdfDocument* document = holder_->GetDocument();
  PdfDictionary* dict = holder_->GetDict();
  if (!document || !dict) return nullptr;
  auto* resources = new PdfDictionary();
  PdfObjectTable* table = document->GetTable();
  const uint32_t objnum = table->AddIndirectObject(resources);
  if (!objnum || !dict->SetAtReference("Resources", table, objnum)) {
    // Takes the new object out of the table again, so a failed attempt leaves no object that
    // nothing refers to.
    if (objnum) table->DeleteIndirectObject(objnum);
    out_of_memory_ = true;
    return nullptr;
  }
  holder_->SetResources(resources);
  return resources;
}

// Null means nothing can be listed. Only a failed allocation raises out_of_memory_; a holder
// without a document or dictionary does not.
PdfDictionary* PdfContentGenerator::ResourceCategory(ByteStringView category) {
  PdfDictionary* resources = GetResources();
  if (!resources) return nullptr;
  if (PdfDictionary* dict = resources->GetDict(category)) return dict;
  auto* dict = new PdfDictionary();
  resources->SetAt(category, dict);
  if (!dict) out_of_memory_ = true;
  return dict;
}

// The prefix counts only on the reuse path; above the limit the holder's name map invents the name
// from the category.
ByteString PdfContentGenerator::NewResourceName(PdfDictionary* category_dict,
                                                ByteStringView category, ByteStringView prefix) {
  if (!ReusesByValue()) return holder_->GetResourceNameMap()->NewName(category_dict, category);
  return FirstFreeName(category_dict, prefix);
}

// Reuses an equal entry if allowed, else gives the object a number in the document, makes its
// parts indirect as the category needs, and lists it under a new name. An empty name means
// failure, and callers must then write no operator that uses it.
ByteString PdfContentGenerator::FindOrAddResource(PdfObject* object, ByteStringView category,
                                                  bool import) {
  PdfDocument* document = holder_ ? holder_->GetDocument() : nullptr;
  PdfDictionary* category_dict =
      object && document && !category.IsEmpty() ? ResourceCategory(category) : nullptr;
  if (!category_dict) return ByteString();
  if (ReusesByValue()) {
    ByteString key;
    for (int32_t position = category_dict->GetStartPosition(); position;) {
      const PdfObject* value = category_dict->GetNextElement(position, key);
      // A match returns before anything is imported or added, so a reused resource leaves the
      // document unchanged.
      if (value && value->IsIdentical(object)) return key;
    }
  }
  PdfObjectTable* table = document->GetTable();
  if (import) {
    void* copy = nullptr;
    // Remembers the copy made for each foreign object, so a font used by many text objects is
    // imported once. Failed imports are not remembered and are tried again.
    if (!imported_.Lookup(object, copy)) {
      copy = table->ImportObject(object, import_numbers_);
      if (!copy) return ByteString();
      imported_[object] = copy;
    }
    object = static_cast<PdfObject*>(copy);
  } else {
    table->AddIndirectObject(object);
  }
  PdfDictionary* dict = object->GetDict();
  if (category == "Font" || category == "Pattern" || category == "Shading") {
    document->MakeObjectsIndirect(object, true, true);
  } else if (category == "XObject") {
    const PdfObject* space = dict ? FollowReferences(dict->GetElement("ColorSpace")) : nullptr;
    // An image whose colour space is more than a name gets that space listed as a resource of its
    // own. The nested call ends there, since the ColorSpace branch lists nothing further.
    if (space && space->type() != kPdfName && dict->GetString("Subtype") == "Image") {
      auto* listed = const_cast<PdfObject*>(space);
      FindOrAddResource(listed, "ColorSpace");
      // Without an object number there is nothing to refer to, for example when an equal space was
      // already listed and reused. The image then keeps the entry it has.
      if (listed->GetObjNum() != 0 &&
          !dict->SetAtReference("ColorSpace", table, listed->GetObjNum())) {
        out_of_memory_ = true;
      }
    }
    document->MakeObjectsIndirect(object, true, false);
  } else if (category == "ColorSpace") {
    document->MakeObjectsIndirect(object, true, false);
  }
  // "KV" and the first letter of the category: KVF for Font, KVX for XObject. Pattern and
  // Properties both give KVP, which cannot clash because each category has its own dictionary.
  const char prefix[] = {'K', 'V', static_cast<char>(category.GetPtr()[0]), '\0'};
  const ByteString name = NewResourceName(category_dict, category, prefix);
  if (!ListResource(category_dict, name, object->GetObjNum())) return ByteString();
  return name;
}

ByteString PdfContentGenerator::GetFontResourceName(const PdfTextState& text) {
  const PdfFont* font = text.font;
  PdfDictionary* dict = font ? font->GetFontDict() : nullptr;
  if (!dict) return ByteString();
  // A stock font, or one of another document, keeps its dictionary: the
  // document gets a copy.
  return FindOrAddResource(dict, "Font", font->GetDocument() != holder_->GetDocument());
}

ByteString PdfContentGenerator::GetColorSpaceResourceName(const PdfColor& color) {
  const PdfColorSpace* space = color.GetColorSpace();
  if (!space) return ByteString();
  // Listing the space's array makes it indirect in the document that owns it.
  if (const PdfArray* array = space->GetArray()) {
    return FindOrAddResource(const_cast<PdfArray*>(array), "ColorSpace");
  }
  // Spaces without an array need no resource entry, as these names are built into PDF. Another
  // family gives an empty name, and WriteColor then writes nothing.
  switch (space->GetFamily()) {
    case kFamilyDeviceGray:
      return "DeviceGray";
    case kFamilyDeviceRGB:
      return "DeviceRGB";
    case kFamilyDeviceCMYK:
      return "DeviceCMYK";
    case kFamilyPattern:
      return "Pattern";
    default:
      return ByteString();
  }
}

// Empty both when nothing changed and when no dictionary could be listed; in either case the
// caller writes no "gs". The comparison needs general_state_ to be the earlier state still, so the
// caller may replace it only after this call.
ByteString PdfContentGenerator::ExtGStateName(const PdfGeneralState& state) {
  const PdfGeneralState* current = general_state_.GetObject();
  if (current && SameBlending(state, *current)) return ByteString();
  PdfDocument* document = holder_->GetDocument();
  PdfDictionary* ext_states = document ? ResourceCategory("ExtGState") : nullptr;
  if (!ext_states) return ByteString();
  if (ReusesByValue()) {
    ByteString key;
    for (int32_t position = ext_states->GetStartPosition(); position;) {
      const PdfObject* value = ext_states->GetNextElement(position, key);
      if (SetsExactly(value ? value->GetDict() : nullptr, state)) return key;
    }
  }
  PdfObjectTable* table = document->GetTable();
  PdfDictionary* dict = NewExtGState(state);
  if (!dict) {
    out_of_memory_ = true;
    return ByteString();
  }
  const uint32_t objnum = table->AddIndirectObject(dict);
  document->MakeObjectsIndirect(dict, true, true);
  // The same prefix FindOrAddResource would build for this category.
  const ByteString name = NewResourceName(ext_states, "ExtGState", "KVE");
  if (!ListResource(ext_states, name, objnum)) return ByteString();
  return name;
}
