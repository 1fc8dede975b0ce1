/*
 * Splits strings into codes and maps the codes to CIDs. LoadPredefined resolves a name to one of
 * three sources: the identity rule, a compiled list, or a table filled from the data file.
 * GetNextCode then cuts a string by the coding scheme, and CidFromCode asks the sources in that
 * same order. Codes of 0x10000 and above that neither of the first two sources handles are looked
 * up in the wide mappings instead of the table.
 */
#include "pdf/page/pdf_cmap.h"

#include <cstring>

#include "pdf/page/builtin_cjk_data.h"
#include "pdf/page/cjk_caches.h"
#include "pdf/page/cjk_data_format.h"
#include "platform/core/byte_order.h"

namespace {

constexpr uint32_t kCodeTableSize = 0x10000;

// "UniGB-UTF16-H" reads the data of "UniGB-UCS2-H".
ByteString Ucs2NameOf(ByteStringView name) {
  const ByteString full(name);
  const int32_t at = full.Find("UTF16");
  if (at < 0) return full;
  // The 5 skips the length of "UTF16"; what surrounds it, including the writing direction, is
  // kept.
  return ByteString(full.Left(at), ByteString("UCS2", full.Mid(at + 5)));
}

}  // namespace

// Clears every source, so that a CMap can be loaded again. A compiled list left in place would
// hide a new table, since CidFromCode asks it first.
void PdfCMap::Reset() {
  name_ = ByteString();
  vertical_ = false;
  charset_ = kCharsetNone;
  code_kind_ = kCodeKindEmbedded;
  coding_scheme_ = kOneByte;
  std::memset(lead_bytes_, 0, sizeof(lead_bytes_));
  code_space_.Clear();
  code_to_cid_.reset();
  wide_mappings_.clear();
  loaded_ = false;
  builtin_ = nullptr;
}

bool PdfCMap::AllocateCodeTable() {
  code_to_cid_.reset(static_cast<uint16_t*>(MemAlloc(kCodeTableSize * sizeof(uint16_t))));
  if (!code_to_cid_) return false;
  // Zeroed so that codes no record covers give CID 0.
  std::memset(code_to_cid_.get(), 0, kCodeTableSize * sizeof(uint16_t));
  return true;
}

void PdfCMap::SetLeadBytes(const PredefinedCMap& row) {
  for (const uint8_t* range : row.lead_bytes) {
    // A pair of zeros is an empty slot; taken as a range it would make byte 0 a lead byte.
    if (range[0] == 0 && range[1] == 0) continue;
    // The counter is an int because an 8-bit one would wrap at 0xFF and never pass the end of a
    // range that reaches it.
    for (int byte = range[0]; byte <= range[1]; ++byte) lead_bytes_[byte] = true;
  }
}

bool PdfCMap::LoadPredefined(CjkCaches& caches, ByteStringView name, bool ask_for_package) {
  Reset();
  name_ = name;
  const int32_t length = name.GetLength();
  if (name_ == "Identity-H" || name_ == "Identity-V") {
    vertical_ = name[9] == 'V';
    code_kind_ = kCodeKindIdentity;
    coding_scheme_ = kTwoBytes;
    loaded_ = true;
    return true;
  }
  if (length == 0) return false;
  vertical_ = name[length - 1] == 'V';
  // Drops the direction suffix, so both directions share one row: "90ms-RKSJ-H" is looked up by
  // its first 9 characters. A name of one or two characters is looked up whole.
  const int32_t base_length = length > 2 ? length - 2 : length;
  const PredefinedCMap* row = FindPredefinedCMap(name.GetChars(), base_length);
  if (!row) return false;
  charset_ = row->charset;
  code_kind_ = row->code_kind;
  coding_scheme_ = row->coding_scheme;
  if (coding_scheme_ == kLeadBytes) SetLeadBytes(*row);
  ByteString data_name(name);
  // The codes are looked up in UCS2 data, so the CMap reports that kind from here on.
  if (code_kind_ == kCodeKindUtf16) {
    code_kind_ = kCodeKindUcs2;
    data_name = Ucs2NameOf(name);
  }
  builtin_ = caches.FindBuiltinCMap(charset_, data_name);
  if (builtin_) {
    loaded_ = true;
    return true;
  }
  CjkDataFile* file = caches.OpenDataFile(ask_for_package);
  CjkEntryData entry;
  // The order matters: the table is allocated only once the entry has been read.
  if (!file || !file->ReadEntry(data_name, &entry) || !AllocateCodeTable()) return false;
  if (!ReadEntry(entry)) {
    // A malformed entry may have filled part of the table, so the whole table is dropped and its
    // codes give 0.
    code_to_cid_.reset();
    return false;
  }
  loaded_ = true;
  return true;
}

bool PdfCMap::ReadEntry(const CjkEntryData& entry) {
  const uint8_t* bytes = entry.bytes.get();
  const uint32_t size = entry.size;
  uint16_t* table = code_to_cid_.get();
  uint32_t at = 0;
  // Each block: kind, record count, records. A record must lie within the
  // entry and its codes within the table.
  while (at < size) {
    // `at` never exceeds `size`, so the subtraction cannot wrap, as adding to `at` could near the
    // top of the range.
    if (size - at < 4) return false;
    const uint16_t kind = LoadLittleEndian16(bytes + at);
    const uint16_t records = LoadLittleEndian16(bytes + at + 2);
    at += 4;
    for (uint16_t i = 0; i < records; ++i) {
      if (size - at < 4) return false;
      const uint32_t first = LoadLittleEndian16(bytes + at);
      const uint32_t count = LoadLittleEndian16(bytes + at + 2);
      // Both values come from 16 bits, so the sum cannot overflow. A record at 0xFFFF with a count
      // of 1 just fits.
      if (first + count > kCodeTableSize) return false;
      if (kind == cjkdata::kCidRunKind) {
        // A run lists one CID per code: a count of 3 needs 6 bytes after the record's 4, so `at`
        // moves by 10.
        if ((size - at - 4) / 2 < count) return false;
        for (uint32_t j = 0; j < count; ++j) table[first + j] = LoadLittleEndian16(bytes + at + 4 + 2 * j);
        at += 4 + 2 * count;
      } else if (kind == cjkdata::kCidRangeKind) {
        if (size - at < 6) return false;
        const uint16_t first_cid = LoadLittleEndian16(bytes + at + 4);
        // A range stores only its first CID: first 0x20, count 3 and CID 1 map 0x20 to 0x22 onto 1
        // to 3.
        for (uint32_t j = 0; j < count; ++j) {
          table[first + j] = static_cast<uint16_t>(first_cid + j);
        }
        at += 6;
      } else {
        // The length of an unknown kind of record is not known, so there is no way to skip it and
        // read on.
        return false;
      }
    }
  }
  return true;
}

uint32_t PdfCMap::GetNextCode(ByteStringView string, int32_t& position) const {
  const int32_t length = string.GetLength();
  // Returns 0 without moving. As 0 can also be a real code, callers tell the end by the position;
  // before the end a call takes at least one byte, so loops such as the one in CountChars finish.
  if (position < 0 || position >= length) return 0;
  const uint8_t* bytes = string.GetPtr();
  const uint8_t first = bytes[position++];
  switch (coding_scheme_) {
    case kOneByte:
      return first;
    case kTwoBytes:
      // An odd last byte is a code by itself: 12 34 56 in hex gives 0x1234, then 0x56.
      if (position >= length) return first;
      return static_cast<uint32_t>(first) << 8 | bytes[position++];
    case kLeadBytes:
      // With 0x81 as a lead byte, 41 81 40 in hex gives 0x41, then 0x8140. A lead byte at the very
      // end stands alone.
      if (!lead_bytes_[first] || position >= length) return first;
      return static_cast<uint32_t>(first) << 8 | bytes[position++];
    default: {
      // Bytes are taken one by one until they form a code of the code
      // space; after four without one, the bytes taken give code 0.
      uint8_t taken[4] = {first};
      uint32_t code = first;
      for (int count = 1;; ++count) {
        if (code_space_.Contains(taken, count)) return code;
        // Tested before the next store, which keeps `taken` within its four bytes. The bytes
        // already taken stay consumed.
        if (count == 4 || position >= length) return 0;
        taken[count] = bytes[position++];
        code = code << 8 | taken[count];
      }
    }
  }
}

int32_t PdfCMap::CountChars(ByteStringView string) const {
  const int32_t length = string.GetLength();
  switch (coding_scheme_) {
    case kOneByte:
      return length;
    case kTwoBytes:
      // Rounds up because GetNextCode makes a code of an odd last byte: 5 bytes count as 3.
      return (length + 1) / 2;
    default: {
      int32_t count = 0;
      for (int32_t position = 0; position < length; ++count) GetNextCode(string, position);
      return count;
    }
  }
}

int32_t PdfCMap::GetCharSize(uint32_t code) const {
  if (coding_scheme_ == kOneByte) return 1;
  if (coding_scheme_ == kTwoBytes) return 2;
  // In the other schemes the size follows from the value alone: 0x41 takes one byte and 0x8140
  // two.
  if (code < 0x100) return 1;
  if (code < 0x10000) return 2;
  return code < 0x1000000 ? 3 : 4;
}

int32_t PdfCMap::AppendCode(char* buffer, uint32_t code) const {
  const int32_t size = GetCharSize(code);
  for (int32_t i = 0; i < size; ++i) {
    // For 0x8140 in two bytes the shifts are 8 and 0, writing 0x81 and then 0x40.
    buffer[i] = static_cast<char>(code >> (8 * (size - 1 - i)));
  }
  return size;
}

uint16_t PdfCMap::CidFromCode(uint32_t code) const {
  if (code_kind_ == kCodeKindIdentity) return static_cast<uint16_t>(code);
  if (builtin_) return BuiltinCMapCid(*builtin_, code);
  if (code < 0x10000) return code_to_cid_ ? code_to_cid_.get()[code] : 0;
  // The last mapping that starts at or below the code, when it reaches it.
  size_t low = 0, high = wide_mappings_.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (wide_mappings_[middle].first_code <= code) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0) return 0;
  const WideMapping& mapping = wide_mappings_[low - 1];
  // Added in 64 bits so that a large first CID cannot wrap round and pass the 0xFFFF test.
  const uint64_t cid = uint64_t{mapping.first_cid} + (code - mapping.first_code);
  return code <= mapping.last_code && cid <= 0xFFFF ? static_cast<uint16_t>(cid) : 0;
}
