// Name invention for the resources of holders with many objects: one stem
// per category that no existing key contains, then the stem with a counter,
// so that no name needs a search of the category's keys.
#pragma once

#include "base/byte_string.h"
#include "base/string_to_ptr_map.h"

class PdfDictionary;

class ResourceNameMap : public ManagedObject {
 public:
  ResourceNameMap() = default;
  // Frees the stored stems.
  ~ResourceNameMap();
  ResourceNameMap(const ResourceNameMap&) = delete;
  ResourceNameMap& operator=(const ResourceNameMap&) = delete;

  // The first call of a category finds the stem "KV" + its first letter + n
  // for the first n from 0 that no key of `category_dict` contains, and
  // returns it; later calls return the stem followed by 1, 2, ...
  ByteString NewName(const PdfDictionary* category_dict, ByteStringView category);

 private:
  struct Entry : ManagedObject {
    ByteString stem;
    int32_t counter = 1;
  };

  StringToPtrMap entries_{10};  // category -> Entry (owned)
};
