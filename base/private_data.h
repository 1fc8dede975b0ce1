// Data that other modules attach to a document or page, freed with it.
#pragma once

#include <cstdint>

#include "base/basic_array.h"

// Base of attached data that is an object: it is freed through its virtual
// destructor.
class PrivateDataObject : public ManagedObject {
 public:
  virtual ~PrivateDataObject() = default;
};

struct PrivateDataEntry {
  void* owner_key;
  void* data;
  void (*free_data)(void* data);
  int32_t is_object;  // set when `data` is a PrivateDataObject
};

// An array of PrivateDataEntry units.
class PrivateData : public BasicArray {
 public:
  PrivateData() : BasicArray(sizeof(PrivateDataEntry)) {}
  ~PrivateData() { ClearAll(); }

  // Frees one entry's data: an object through its destructor, other data
  // through the free callback when one is set.
  static void FreeEntry(const PrivateDataEntry& entry);
  // Frees every entry in order and empties the array.
  void ClearAll();
};
