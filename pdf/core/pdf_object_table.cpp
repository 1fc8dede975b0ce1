#include "pdf/core/pdf_object_table.h"

#include <algorithm>
#include <initializer_list>

#include "pdf/core/pdf_object.h"
#include "pdf/core/pdf_object_source.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parse_context.h"

using kq::CriticalSectionGuard;

namespace {

// A bucket array of 8 MB at most; a file has far fewer objects.
constexpr uint32_t kMostBuckets = 1u << 20;

}  // namespace

PdfObjectTable::PdfObjectTable(PdfObjectSource* source)
    : objects_(10), source_(source), last_objnum_(source ? source->GetLastObjNum() : 0) {
  InitializeCriticalSection(&lock_);
  objects_.InitHashTable(1013, true);
}

PdfObjectTable::~PdfObjectTable() {
  // Two passes: an object made indirect may still sit in a container, which
  // must not look at it once it is freed.
  for (const bool empty_first : {true, false}) {
    MapPosition position = kMapStartPosition;
    while (position) {
      void* key = nullptr;
      void* value = nullptr;
      objects_.GetNextAssoc(position, key, value);
      auto* object = static_cast<PdfObject*>(value);
      if (!object) continue;
      if (empty_first) {
        object->ReleaseMembers();
      } else {
        object->Destroy();
      }
    }
  }
  objects_.RemoveAll();
  DeleteCriticalSection(&lock_);
}

PdfObject* PdfObjectTable::Lookup(uint32_t objnum) const {
  void* value = nullptr;
  return objects_.Lookup(Key(objnum), value) ? static_cast<PdfObject*>(value) : nullptr;
}

void PdfObjectTable::Insert(uint32_t objnum, PdfObject* object) {
  objects_[Key(objnum)] = object;
  const uint32_t buckets = objects_.GetHashTableSize();
  if (uint32_t(objects_.GetCount()) > 2 * buckets && buckets < kMostBuckets) {
    objects_.GrowHashTable(std::min(2 * buckets + 1, kMostBuckets));
  }
}

bool PdfObjectTable::BeginLoad(uint32_t objnum) {
  if (loading_count_ == kMaxNestedLoads) return false;
  for (int i = 0; i < loading_count_; ++i) {
    if (loading_[i] == objnum) return false;
  }
  loading_[loading_count_++] = objnum;
  return true;
}

PdfObject* PdfObjectTable::GetIndirectObject(uint32_t objnum, PdfParseContext* context) {
  if (objnum == 0) return nullptr;
  CriticalSectionGuard guard(&lock_);
  if (PdfObject* object = Lookup(objnum)) return object;
  if (!source_ || !BeginLoad(objnum)) return nullptr;
  PdfObject* object = source_->ParseIndirectObject(this, objnum, context);
  EndLoad();
  if (!object) return nullptr;
  object->SetObjNum(objnum);
  object->ClearModified();
  Insert(objnum, object);
  if (objnum > last_objnum_) last_objnum_ = objnum;
  return object;
}

int PdfObjectTable::GetIndirectType(uint32_t objnum) {
  if (objnum == 0) return 0;
  CriticalSectionGuard guard(&lock_);
  if (PdfObject* object = Lookup(objnum)) return object->type();
  if (!source_ || !BeginLoad(objnum)) return 0;
  PdfParseContext context;
  context.flags = kPdfParseTypeOnly;
  PdfObject* object = source_->ParseIndirectObject(this, objnum, &context);
  EndLoad();
  // A source that built the object anyway: it is not kept.
  PdfObject::Release(object);
  return context.type;
}

PdfObject* PdfObjectTable::GetLoadedObject(uint32_t objnum) {
  CriticalSectionGuard guard(&lock_);
  return Lookup(objnum);
}

uint32_t PdfObjectTable::AddIndirectObject(PdfObject* object) {
  if (!object) return 0;
  if (object->GetObjNum() != 0) return object->GetObjNum();
  CriticalSectionGuard guard(&lock_);
  const uint32_t objnum = ++last_objnum_;
  Insert(objnum, object);
  // A member made indirect is written as a reference from now on: its
  // container changes as much as the object, and both are written again.
  if (PdfObject* container = object->GetContainer()) container->SetModified();
  object->SetObjNum(objnum);
  object->SetModified();
  return objnum;
}

void PdfObjectTable::DeleteIndirectObject(uint32_t objnum) {
  CriticalSectionGuard guard(&lock_);
  PdfObject* object = Lookup(objnum);
  if (!object) return;
  objects_.RemoveKey(Key(objnum));
  object->Destroy();
}

void PdfObjectTable::DeleteIndirectObjects(uint32_t first, uint32_t last) {
  CriticalSectionGuard guard(&lock_);
  // Two passes, as on destruction: an object may sit in a container of the
  // range too, which must not look at it once it is freed.
  for (uint64_t objnum = first; objnum <= last; ++objnum) {
    if (PdfObject* object = Lookup(static_cast<uint32_t>(objnum))) object->ReleaseMembers();
  }
  for (uint64_t objnum = first; objnum <= last; ++objnum) {
    PdfObject* object = Lookup(static_cast<uint32_t>(objnum));
    if (!object) continue;
    objects_.RemoveKey(Key(static_cast<uint32_t>(objnum)));
    object->Destroy();
  }
}

void PdfObjectTable::ReloadFileStreams() {
  CriticalSectionGuard guard(&lock_);
  if (!source_) return;
  MapPosition position = kMapStartPosition;
  while (position) {
    void* key = nullptr;
    void* value = nullptr;
    objects_.GetNextAssoc(position, key, value);
    PdfStream* stream = value ? static_cast<PdfObject*>(value)->AsStream() : nullptr;
    if (stream && !stream->IsMemoryBased()) source_->ReloadObject(stream);
  }
}

uint32_t PdfObjectTable::GetLastObjNum() {
  CriticalSectionGuard guard(&lock_);
  return last_objnum_;
}

void PdfObjectTable::RaiseLastObjNum(uint32_t objnum) {
  CriticalSectionGuard guard(&lock_);
  if (objnum > last_objnum_) last_objnum_ = objnum;
}
