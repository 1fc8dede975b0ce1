// The predefined CMaps a font may name, without their "-H" or "-V": the
// charset, the kind of codes and how strings split into codes. Free of the
// library's types, so that the program writing the CJK data file shares it.
#pragma once

#include <cstddef>
#include <cstdint>

// CIDSystemInfo Orderings.
enum CidCharset : int32_t {
  kCharsetNone = 0,
  kCharsetGB1 = 1,
  kCharsetCNS1 = 2,
  kCharsetJapan1 = 3,
  kCharsetKorea1 = 4,
  kCharsetUCS = 5,
};
constexpr int32_t kCharsetCount = 6;

// What a CMap's codes are.
enum CMapCodeKind : int32_t {
  kCodeKindEmbedded = 0,  // an embedded CMap's own codes
  kCodeKindGB = 1,        // 1-4: the charset's own multi-byte encoding
  kCodeKindBig5 = 2,
  kCodeKindShiftJis = 3,
  kCodeKindKorean = 4,
  kCodeKindUcs2 = 5,
  kCodeKindIdentity = 6,  // code = CID
  kCodeKindUtf16 = 7,     // read as UCS-2
};

// How a string splits into codes.
enum CMapCodingScheme : int32_t {
  kOneByte = 0,
  kTwoBytes = 1,
  kLeadBytes = 2,        // one byte, or two after a lead byte
  kCodeSpaceRanges = 3,  // as the CMap's code-space ranges say
};

struct PredefinedCMap {
  const char* name;
  int32_t charset;
  int32_t code_kind;
  int32_t coding_scheme;
  // Up to two ranges of lead bytes {first, last}; {0, 0} for none.
  uint8_t lead_bytes[2][2];
};

// The table's rows; `count` receives their number.
const PredefinedCMap* PredefinedCMaps(size_t* count);
// The row of the name (without "-H" or "-V"), compared exactly; null when
// none has it.
const PredefinedCMap* FindPredefinedCMap(const char* name, size_t length);

// "GB1", "CNS1", "Japan1", "Korea1", "UCS"; "" for none.
const char* CharsetOrdering(int32_t charset);
// The charset of an Ordering; kCharsetNone for any other.
int32_t CharsetFromOrdering(const char* ordering, size_t length);
// 936, 950, 932, 949, 1200; 0 for none.
uint32_t CharsetCodePage(int32_t charset);
