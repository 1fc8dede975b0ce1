/*
 * Hands out CMaps and CID tables that are created and loaded on first request, with the lock held
 * from lookup to insertion so that two threads cannot make the same one twice. The caches own
 * these objects and callers get bare pointers, which survive ClearCaches(true) but not
 * ClearCaches(false).
 */
#include "pdf/page/cjk_caches.h"

#include "base/byte_string.h"
#include "pdf/page/cid_to_unicode.h"
#include "pdf/page/pdf_cmap.h"

CjkCaches::CjkCaches() { InitializeCriticalSection(&lock_); }

CjkCaches::~CjkCaches() {
  // Must come before the lock is deleted, since ClearCaches enters it.
  ClearCaches(false);
  DeleteCriticalSection(&lock_);
}

PdfCMap* CjkCaches::GetCMap(ByteStringView name, bool ask_for_package) {
  if (!name.IsEmpty() && name[0] == '/') {
    name = ByteStringView(name.GetPtr() + 1, name.GetLength() - 1);
  }
  kq::CriticalSectionGuard guard(&lock_);
  void* cached = nullptr;
  if (cmaps_.Lookup(name, cached)) return static_cast<PdfCMap*>(cached);
  auto* cmap = new PdfCMap();
  if (!cmap) return nullptr;
  cmap->LoadPredefined(*this, name, ask_for_package);
  // Stored whatever the load came to, so a name that failed is not tried again until a reload.
  cmaps_[name] = cmap;
  return cmap;
}

CidToUnicodeTable* CjkCaches::GetCidToUnicode(int32_t charset, bool ask_for_package) {
  if (charset <= kCharsetNone || charset >= kCharsetCount) return nullptr;
  kq::CriticalSectionGuard guard(&lock_);
  if (!tables_[charset]) {
    tables_[charset] = new CidToUnicodeTable(charset);
    if (tables_[charset]) tables_[charset]->Load(*this, ask_for_package);
  }
  return tables_[charset];
}

void CjkCaches::ClearCaches(bool reload) {
  kq::CriticalSectionGuard guard(&lock_);
  MapPosition position = kMapStartPosition;
  while (position) {
    ByteString name;
    void* value = nullptr;
    cmaps_.GetNextAssoc(position, name, value);
    auto* cmap = static_cast<PdfCMap*>(value);
    if (reload) {
      // Loaded into the same object, because fonts may still point at it.
      cmap->LoadPredefined(*this, name, false);
    } else {
      delete cmap;
    }
  }
  if (!reload) cmaps_.RemoveAll();
  for (CidToUnicodeTable*& table : tables_) {
    if (!table) continue;
    if (reload) {
      table->Load(*this, false);
    } else {
      delete table;
      table = nullptr;
    }
  }
  if (!reload) resource_.Close();
}

const BuiltinCMap* CjkCaches::FindBuiltinCMap(int32_t charset, ByteStringView name) const {
  const BuiltinCharsetData& data = builtin_[InRange(charset)];
  for (uint32_t i = 0; i < data.cmap_count; ++i) {
    if (name == ByteStringView(data.cmaps[i].name)) return &data.cmaps[i];
  }
  return nullptr;
}
