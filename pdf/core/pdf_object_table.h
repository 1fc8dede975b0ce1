// The indirect objects of one document by number: loaded from the object
// source on first request, or added. The table owns every object it holds.
// One recursive lock guards it; the source is entered only under it.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "base/ptr_to_ptr_map.h"
#include "platform/core/critical_section.h"

class PdfObject;
class PdfObjectSource;
struct PdfParseContext;

class PdfObjectTable : public ManagedObject {
 public:
  // Loads that nest deeper than this (an object whose parse needs another,
  // and so on) give null.
  static constexpr int kMaxNestedLoads = 16;

  // `source` (not owned) may be null: a new document.
  explicit PdfObjectTable(PdfObjectSource* source);
  ~PdfObjectTable();
  PdfObjectTable(const PdfObjectTable&) = delete;
  PdfObjectTable& operator=(const PdfObjectTable&) = delete;

  // The object of the number, loaded from the source when it is not held
  // yet; null when it cannot be loaded. Number 0 is never an indirect
  // object, and a number asked for again while it is being loaded gives
  // null (a stream whose Length refers to itself).
  PdfObject* GetIndirectObject(uint32_t objnum, PdfParseContext* context = nullptr);
  // The type of the object, without building it when it is not held; 0
  // when unknown.
  int GetIndirectType(uint32_t objnum);
  // The object held under the number, without loading it.
  PdfObject* GetLoadedObject(uint32_t objnum);
  // Gives a direct object the next number and holds it, marking it (and the
  // container it sits in) modified; an object that has a number keeps it.
  uint32_t AddIndirectObject(PdfObject* object);
  // Destroys and forgets a held object.
  void DeleteIndirectObject(uint32_t objnum);
  // Destroys and forgets every object held under the numbers `first` to
  // `last`, which may hold each other as members. The last number in use
  // stays: dropped numbers are not given out again.
  void DeleteIndirectObjects(uint32_t first, uint32_t last);
  // Copies an object of another document (a reference is followed) into this
  // table, and with it every object it refers to that is not in
  // `number_map` yet. The map, kept by the caller across calls, takes each
  // source number to its new one. Returns the copy of the object.
  PdfObject* ImportObject(const PdfObject* object, PtrToPtrMap& number_map);
  // Hands every held stream whose data stays in the file to the source, to
  // re-read its dictionary and position.
  void ReloadFileStreams();

  uint32_t GetLastObjNum();
  // A source that learns of more objects later (a rebuilt file) raises the
  // number, so new objects never take a number the file already uses.
  void RaiseLastObjNum(uint32_t objnum);
  PdfObjectSource* GetSource() const { return source_; }
  // The document's lock, also taken by the page model's resource caches.
  CRITICAL_SECTION* GetLock() { return &lock_; }

 private:
  // The map buckets a key by key >> 4: shifted up, neighbouring numbers
  // fall into neighbouring buckets instead of sixteen to a bucket.
  static void* Key(uint32_t objnum) { return reinterpret_cast<void*>(uintptr_t{objnum} << 4); }
  // Adds the object under its number, spreading the map over more buckets
  // once it holds more than two objects a bucket, so that lookups stay
  // short in files of any size.
  void Insert(uint32_t objnum, PdfObject* object);
  PdfObject* Lookup(uint32_t objnum) const;
  // False when the number is being loaded already or loads nest too deep;
  // otherwise the number is recorded until EndLoad.
  bool BeginLoad(uint32_t objnum);
  void EndLoad() { --loading_count_; }
  // Clones `source` (direct, from another table), adds the copy and records
  // its number when `source_objnum` is not 0.
  PdfObject* AddClone(const PdfObject* source, uint32_t source_objnum, PtrToPtrMap& number_map);

  CRITICAL_SECTION lock_;
  PtrToPtrMap objects_;
  PdfObjectSource* source_;
  uint32_t last_objnum_;
  uint32_t loading_[kMaxNestedLoads];
  int loading_count_ = 0;
};
