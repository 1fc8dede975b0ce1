/*
 * Fills a charset's table from one of two sources and looks CIDs up in whichever was found. The
 * compiled table wins, and the data file is then not opened.
 */
#include "pdf/page/cid_to_unicode.h"

#include "base/byte_string.h"
#include "pdf/page/cjk_caches.h"
#include "pdf/page/cjk_data_format.h"

void CidToUnicodeTable::Load(CjkCaches& caches, bool ask_for_package) {
  // Cleared first, so a reload that finds no entry does not keep the old records.
  blob_.Clear();
  const BuiltinCharsetData& builtin = caches.Builtin(charset_);
  builtin_ = builtin.cid_to_unicode && builtin.cid_count ? builtin.cid_to_unicode : nullptr;
  builtin_count_ = builtin_ ? builtin.cid_count : 0;
  if (builtin_) return;
  CjkDataFile* file = caches.OpenDataFile(ask_for_package);
  CjkEntryData entry;
  if (file && file->ReadEntry(ByteString(cjkdata::kCharsetEntryPrefix, CharsetOrdering(charset_)),
                              &entry)) {
    blob_.Load(std::move(entry));
  }
}

uint16_t CidToUnicodeTable::UnicodeFromCid(uint32_t cid) const {
  if (builtin_) return cid < builtin_count_ ? builtin_[cid] : 0;
  return blob_.UnicodeFromCid(cid);
}
