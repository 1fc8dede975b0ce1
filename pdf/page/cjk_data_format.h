// Layout of the CJK data file "kvdfcjk.bin", shared by its reader and by the
// build-time program that writes it. All numbers are little-endian.
//
// File: a 20-byte header {magic "KVFC", version, entry count, entry size,
// directory offset}, then a directory of entries of `entry size` bytes each
// {name, NUL-terminated within 64 bytes; offset; size; compressed flag}. A
// compressed entry is a zlib stream.
//
// CMap entry: blocks of {kind, record count, records}, all 16-bit. Kind 0
// records are {first code, count, count CIDs}; kind 2 records are ranges
// {first code, count, first CID}.
//
// Charset entry ("CIDInfo_" + Ordering): seven 32-bit words {magic "KVMP",
// version, first CID, last CID, 0, records offset, record size}; the record
// of a CID starts with its Unicode value (16-bit, 0 for none).
#pragma once

#include <cstdint>

namespace cjkdata {

constexpr char kFileMagic[] = "KVFC";
constexpr uint32_t kFileVersion = 1;
constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kEntrySize = 76;
constexpr uint32_t kNameSize = 64;

constexpr uint16_t kCidRunKind = 0;
constexpr uint16_t kCidRangeKind = 2;

constexpr char kCharsetMagic[] = "KVMP";
constexpr uint32_t kCharsetVersion = 1;
constexpr uint32_t kCharsetHeaderSize = 28;
constexpr uint32_t kCharsetRecordSize = 2;
constexpr char kCharsetEntryPrefix[] = "CIDInfo_";

}  // namespace cjkdata
