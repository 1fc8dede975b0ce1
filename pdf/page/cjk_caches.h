// The font globals' CJK block: predefined CMaps by name and CID-to-Unicode
// tables by charset, kept for the module's life under one lock, the CJK
// data file they are read from, and the compiled lists (empty unless
// installed).
#pragma once

#include <cstdint>

#include "base/byte_string_view.h"
#include "base/string_to_ptr_map.h"
#include "pdf/page/builtin_cjk_data.h"
#include "pdf/page/cjk_resource.h"
#include "pdf/page/predefined_cmaps.h"
#include "platform/core/critical_section.h"

class CidToUnicodeTable;
class CjkDataFile;
class PdfCMap;

class CjkCaches {
 public:
  CjkCaches();
  ~CjkCaches();
  CjkCaches(const CjkCaches&) = delete;
  CjkCaches& operator=(const CjkCaches&) = delete;

  // The predefined CMap of the name (a leading "/" dropped), loaded on first
  // use and kept also when it failed to load.
  PdfCMap* GetCMap(ByteStringView name, bool ask_for_package);
  // The charset's table (1-5), made on first use; null for another charset.
  CidToUnicodeTable* GetCidToUnicode(int32_t charset, bool ask_for_package);
  // `reload`: loads every cached CMap and table again, in place (after the
  // data file became available); otherwise destroys them.
  void ClearCaches(bool reload);

  int32_t CountCMaps() const { return cmaps_.GetCount(); }
  // The compiled CMaps and table of a charset (0-5).
  BuiltinCharsetData& Builtin(int32_t charset) { return builtin_[InRange(charset)]; }
  const BuiltinCMap* FindBuiltinCMap(int32_t charset, ByteStringView name) const;
  // The data file, opened when it is not; null without one.
  CjkDataFile* OpenDataFile(bool ask_for_package) { return resource_.Open(ask_for_package); }

 private:
  static int32_t InRange(int32_t charset) {
    return charset >= 0 && charset < kCharsetCount ? charset : kCharsetNone;
  }

  CRITICAL_SECTION lock_;
  CjkResource resource_;
  StringToPtrMap cmaps_{10};
  CidToUnicodeTable* tables_[kCharsetCount] = {};
  BuiltinCharsetData builtin_[kCharsetCount];
};
