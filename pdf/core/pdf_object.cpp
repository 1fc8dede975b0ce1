/*
 * Works on any PDF object by switching on its stored type tag: frees it, empties it, marks it
 * modified and reads its value. Release looks at the object number and hands only direct objects
 * to Destroy. The value getters first run FollowReferences, so a call on a reference can make the
 * table load and parse objects, whereas the typed views at the end look at the object itself and
 * load nothing.
 */
#include "pdf/core/pdf_object.h"

#include "base/saturate.h"
#include "pdf/core/pdf_object_table.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parse_context.h"

namespace {

// The object as its own class when it has the type. Objects are handles into
// their document: a const view still hands out the object for changes.
template <typename Kind>
Kind* View(const PdfObject* object, PdfObjectType type) {
  // Without a virtual table there is no dynamic_cast, so comparing the tag is what makes this
  // static_cast valid.
  return object->type() == type ? static_cast<Kind*>(const_cast<PdfObject*>(object)) : nullptr;
}

}  // namespace

void PdfObject::Release(PdfObject* object) {
  if (object && object->objnum_ == 0) object->Destroy();
}

// The base destructor is protected and not virtual, so each delete must name the concrete class
// for its members to be destroyed. A type without a case here would not be freed at all.
void PdfObject::Destroy() {
  switch (type_) {
    case kPdfBoolean:
      delete static_cast<PdfBoolean*>(this);
      break;
    case kPdfNumber:
      delete static_cast<PdfNumber*>(this);
      break;
    case kPdfString:
      delete static_cast<PdfString*>(this);
      break;
    case kPdfName:
      delete static_cast<PdfName*>(this);
      break;
    case kPdfArray:
      delete static_cast<PdfArray*>(this);
      break;
    case kPdfDictionary:
      delete static_cast<PdfDictionary*>(this);
      break;
    case kPdfStream:
      delete static_cast<PdfStream*>(this);
      break;
    case kPdfNull:
      delete static_cast<PdfNull*>(this);
      break;
    case kPdfReference:
      delete static_cast<PdfReference*>(this);
      break;
  }
}

void PdfObject::ReleaseMembers() {
  switch (type_) {
    case kPdfArray:
      static_cast<PdfArray*>(this)->ReleaseElements();
      break;
    case kPdfDictionary:
      static_cast<PdfDictionary*>(this)->ReleaseValues();
      break;
    case kPdfStream:
      static_cast<PdfStream*>(this)->ReleaseDict();
      break;
    default:
      break;
  }
}

// Looks one link far: a held target that is itself a reference reports kPdfReference, not the type
// at the end of the chain.
int PdfObject::GetType() const {
  if (type_ != kPdfReference) return type_;
  const auto* reference = static_cast<const PdfReference*>(this);
  PdfObjectTable* table = reference->GetTable();
  return table ? table->GetIndirectType(reference->GetRefObjNum()) : 0;
}

void PdfObject::SetModified() {
  // The writer looks at indirect objects: the walk ends at the first one. An
  // indirect object that also sits in a container is still written on its
  // own, and containers that hold each other that way cannot loop the walk.
  PdfObject* outermost = this;
  while (outermost->objnum_ == 0 && outermost->container_) outermost = outermost->container_;
  // An object with a number marks itself, even inside a container. AddIndirectObject therefore
  // marks the container separately and sets the number before it calls this on the object.
  outermost->modified_ = 1;
}

PdfObject* FollowReferences(const PdfObject* object, uint8_t parse_flags) {
  for (int links = 0; object && object->type() == kPdfReference; ++links) {
    // Checked before the next link is taken: 32 references ending in a number still give the
    // number, while a 33rd reference gives null.
    if (links == kMaxReferenceChain) return nullptr;
    // The parse writes positions and the type into its context, so each link starts with a fresh
    // one.
    PdfParseContext context;
    context.flags = parse_flags;
    object = static_cast<const PdfReference*>(object)->GetTarget(parse_flags ? &context : nullptr);
  }
  return const_cast<PdfObject*>(object);
}

ByteString PdfObject::GetString() const {
  const PdfObject* object = FollowReferences(this);
  if (!object) return ByteString();
  switch (object->type_) {
    case kPdfBoolean:
      return static_cast<const PdfBoolean*>(object)->GetValue() ? "true" : "false";
    case kPdfNumber: {
      const auto* number = static_cast<const PdfNumber*>(object);
      // The flag tells which member of the value holds the number, so it must be tested before
      // either is read.
      return number->IsInteger()
                 ? ByteString::FromInteger(number->GetValue().integer, kIntegerSigned)
                 : ByteString::FromFloat(number->GetValue().real);
    }
    case kPdfString:
      return static_cast<const PdfString*>(object)->GetValue();
    case kPdfName:
      return static_cast<const PdfName*>(object)->GetValue();
    default:
      return ByteString();
  }
}

// A boolean gives 0 here, whereas GetInteger turns true into 1.
float PdfObject::GetNumber() const {
  const PdfObject* object = FollowReferences(this);
  if (!object || object->type_ != kPdfNumber) return 0;
  return static_cast<const PdfNumber*>(object)->GetFloat();
}

int32_t PdfObject::GetInteger() const {
  const PdfObject* object = FollowReferences(this, kPdfParseNoStream);
  if (!object) return 0;
  if (object->type_ == kPdfBoolean) return static_cast<const PdfBoolean*>(object)->GetValue();
  if (object->type_ != kPdfNumber) return 0;
  const auto* number = static_cast<const PdfNumber*>(object);
  // Casting a real outside the int32_t range is undefined in C++, hence the saturating conversion.
  return number->IsInteger() ? number->GetValue().integer : SaturateToInt32(number->GetValue().real);
}

PdfDictionary* PdfObject::GetDict() const {
  PdfObject* object = FollowReferences(this);
  if (!object) return nullptr;
  if (object->type_ == kPdfDictionary) return static_cast<PdfDictionary*>(object);
  // This can be null, as a stream may have no dictionary; CloneStream tests for that too.
  if (object->type_ == kPdfStream) return static_cast<PdfStream*>(object)->GetDict();
  return nullptr;
}

PdfObject* PdfObject::GetDirect() const {
  // The result may be another reference or null. Identical relies on the single step to count the
  // links it follows.
  if (type_ == kPdfReference) return static_cast<const PdfReference*>(this)->GetTarget();
  return const_cast<PdfObject*>(this);
}

PdfArray* PdfObject::AsArray() const { return View<PdfArray>(this, kPdfArray); }
PdfDictionary* PdfObject::AsDictionary() const { return View<PdfDictionary>(this, kPdfDictionary); }
PdfStream* PdfObject::AsStream() const { return View<PdfStream>(this, kPdfStream); }
PdfNumber* PdfObject::AsNumber() const { return View<PdfNumber>(this, kPdfNumber); }
PdfReference* PdfObject::AsReference() const { return View<PdfReference>(this, kPdfReference); }
PdfString* PdfObject::AsString() const { return View<PdfString>(this, kPdfString); }
PdfName* PdfObject::AsName() const { return View<PdfName>(this, kPdfName); }
PdfBoolean* PdfObject::AsBoolean() const { return View<PdfBoolean>(this, kPdfBoolean); }
