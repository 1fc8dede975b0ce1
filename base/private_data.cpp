/*
 * Frees attached data by the kind its entry records: virtual destructor, callback, or nothing.
 */
#include "base/private_data.h"

void PrivateData::FreeEntry(const PrivateDataEntry& entry) {
  if (!entry.data) return;
  // Data that is no object and has no callback is left alone.
  if (entry.is_object)
    delete static_cast<PrivateDataObject*>(entry.data);
  else if (entry.free_data)
    entry.free_data(entry.data);
}

void PrivateData::ClearAll() {
  const auto* entries = reinterpret_cast<const PrivateDataEntry*>(GetData());
  for (int32_t i = 0; i < GetSize(); ++i) FreeEntry(entries[i]);
  SetSize(0);
}
