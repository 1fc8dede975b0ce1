// A CMap: how a composite font's strings split into codes, and each code's
// CID. Predefined CMaps come from the compiled lists or the CJK data file;
// embedded ones are parsed from a font's Encoding stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/byte_string.h"
#include "base/memory_manager.h"
#include "pdf/page/cjk_data_file.h"
#include "pdf/page/cmap_code_space.h"
#include "pdf/page/predefined_cmaps.h"

struct BuiltinCMap;
class CjkCaches;

class PdfCMap : public ManagedObject {
 public:
  // Codes of 0x10000 and above: first_code to last_code give first_cid, ...
  struct WideMapping {
    uint32_t first_code;
    uint32_t last_code;
    uint32_t first_cid;
  };

  PdfCMap() = default;
  PdfCMap(const PdfCMap&) = delete;
  PdfCMap& operator=(const PdfCMap&) = delete;

  // Loads the named predefined CMap ("90ms-RKSJ-H", "Identity-V", ...) from
  // the compiled lists or the data file of `caches`, asking the host for the
  // package when `ask_for_package` is set. False when the name is unknown or
  // its data is missing or unreadable; the CMap then maps every code to 0.
  bool LoadPredefined(CjkCaches& caches, ByteStringView name, bool ask_for_package);
  // Parses an embedded CMap's stream data. False only when the code table
  // cannot be allocated.
  bool ParseEmbedded(const uint8_t* data, uint32_t size);

  // The code at `position` of `string`; `position` moves past its bytes.
  uint32_t GetNextCode(ByteStringView string, int32_t& position) const;
  int32_t CountChars(ByteStringView string) const;
  // Bytes the code takes in a string.
  int32_t GetCharSize(uint32_t code) const;
  // Writes the code's bytes, high first, to `buffer` (room for 4); their count.
  int32_t AppendCode(char* buffer, uint32_t code) const;
  uint16_t CidFromCode(uint32_t code) const;

  const ByteString& GetName() const { return name_; }
  bool IsVertical() const { return vertical_; }
  int32_t GetCharset() const { return charset_; }
  int32_t GetCodeKind() const { return code_kind_; }
  int32_t GetCodingScheme() const { return coding_scheme_; }
  bool IsLoaded() const { return loaded_; }
  // Whether codes below 0x10000 have a table of CIDs.
  bool HasCodeTable() const { return code_to_cid_ != nullptr; }

 private:
  void Reset();
  bool AllocateCodeTable();
  void SetLeadBytes(const PredefinedCMap& row);
  // Fills the code table from a data-file entry; false when it is malformed.
  bool ReadEntry(const CjkEntryData& entry);
  void SetCodeSpaceRanges(const std::vector<uint32_t, ManagedAllocator<uint32_t>>& bounds);

  ByteString name_;
  bool vertical_ = false;
  int32_t charset_ = kCharsetNone;
  int32_t code_kind_ = kCodeKindEmbedded;
  int32_t coding_scheme_ = kOneByte;
  bool lead_bytes_[256] = {};
  CMapCodeSpace code_space_;  // scheme 3
  std::unique_ptr<uint16_t, MemFreeDeleter> code_to_cid_;
  std::vector<WideMapping, ManagedAllocator<WideMapping>> wide_mappings_;
  bool loaded_ = false;
  const BuiltinCMap* builtin_ = nullptr;
};
