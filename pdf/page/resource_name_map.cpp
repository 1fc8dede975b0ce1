/*
 * Invents resource names that no key of a category's dictionary had when its stem was chosen. Only
 * the first request searches the keys; the stem it stores serves all later ones, told apart by a
 * counter.
 */
#include "pdf/page/resource_name_map.h"

#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/map_release.h"

namespace {

bool AnyKeyContains(const PdfDictionary* dict, const ByteString& stem) {
  if (!dict) return false;
  ByteString key;
  for (int32_t position = dict->GetStartPosition(); position;) {
    dict->GetNextElement(position, key);
    // A match anywhere in the key counts, which is stricter than comparing whole names.
    if (key.Find(stem.AsView()) >= 0) return true;
  }
  return false;
}

}  // namespace

ResourceNameMap::~ResourceNameMap() {
  ReleaseMapValues<Entry>(entries_, [](Entry* entry) { delete entry; });
}

ByteString ResourceNameMap::NewName(const PdfDictionary* category_dict, ByteStringView category) {
  void* found = nullptr;
  if (entries_.Lookup(category, found)) {
    auto* entry = static_cast<Entry*>(found);
    ByteString name;
    // If the first "Font" request returned KVF0, the next ones give KVF01 and KVF02.
    name.Format("%s%d", entry->stem.GetCStr(), entry->counter++);
    return name;
  }
  const char letter = category.GetLength() > 0 ? static_cast<char>(category.GetPtr()[0]) : 'X';
  auto* entry = new Entry();
  if (!entry) FatalOutOfMemory("resource name stem");
  // Each key holds a stem for at most as many n as it has positions, so the
  // search ends.
  for (int32_t n = 0;; ++n) {
    entry->stem.Format("KV%c%d", letter, n);
    if (!AnyKeyContains(category_dict, entry->stem)) break;
  }
  entries_[category] = entry;
  return entry->stem;
}
