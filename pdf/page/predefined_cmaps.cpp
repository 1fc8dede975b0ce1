/*
 * Holds the fixed table of predefined CMaps and two small arrays that give each charset its
 * ordering name and code page. The lookups are linear searches or bounds-checked array reads over
 * this constant data, so they need no setup and keep no state. What they return points into static
 * storage, which callers must not free.
 */
#include "pdf/page/predefined_cmaps.h"

#include <cstring>

namespace {

// KQ_LEADS(0xA1, 0xFE) becomes {{0xA1, 0xFE}, {0, 0}}: one range, with the second slot marked as
// empty.
#define KQ_LEADS(a, b) {{a, b}, {0, 0}}
#define KQ_NO_LEADS {{0, 0}, {0, 0}}
// Shift-JIS needs both slots: the bytes between the ranges, 0xA0 to 0xDF, do not lead a pair, and
// the half-width katakana among them are codes on their own.
#define KQ_SJIS_LEADS {{0x81, 0x9F}, {0xE0, 0xFC}}

// Names are unique and compared whole, so the order of rows does not affect a lookup. H and V are
// complete names here, not suffixes.
const PredefinedCMap kPredefined[] = {
    {"GB-EUC", kCharsetGB1, kCodeKindGB, kLeadBytes, KQ_LEADS(0xA1, 0xFE)},
    {"GBpc-EUC", kCharsetGB1, kCodeKindGB, kLeadBytes, KQ_LEADS(0xA1, 0xFC)},
    {"GBK-EUC", kCharsetGB1, kCodeKindGB, kLeadBytes, KQ_LEADS(0x81, 0xFE)},
    {"GBKp-EUC", kCharsetGB1, kCodeKindGB, kLeadBytes, KQ_LEADS(0x81, 0xFE)},
    {"GBK2K-EUC", kCharsetGB1, kCodeKindGB, kLeadBytes, KQ_LEADS(0x81, 0xFE)},
    {"GBK2K", kCharsetGB1, kCodeKindGB, kLeadBytes, KQ_LEADS(0x81, 0xFE)},
    {"UniGB-UCS2", kCharsetGB1, kCodeKindUcs2, kTwoBytes, KQ_NO_LEADS},
    {"UniGB-UTF16", kCharsetGB1, kCodeKindUtf16, kTwoBytes, KQ_NO_LEADS},
    {"B5pc", kCharsetCNS1, kCodeKindBig5, kLeadBytes, KQ_LEADS(0xA1, 0xFC)},
    {"HKscs-B5", kCharsetCNS1, kCodeKindBig5, kLeadBytes, KQ_LEADS(0x88, 0xFE)},
    {"ETen-B5", kCharsetCNS1, kCodeKindBig5, kLeadBytes, KQ_LEADS(0xA1, 0xFE)},
    {"ETenms-B5", kCharsetCNS1, kCodeKindBig5, kLeadBytes, KQ_LEADS(0xA1, 0xFE)},
    {"UniCNS-UCS2", kCharsetCNS1, kCodeKindUcs2, kTwoBytes, KQ_NO_LEADS},
    {"UniCNS-UTF16", kCharsetCNS1, kCodeKindUtf16, kTwoBytes, KQ_NO_LEADS},
    {"83pv-RKSJ", kCharsetJapan1, kCodeKindShiftJis, kLeadBytes, KQ_SJIS_LEADS},
    {"90ms-RKSJ", kCharsetJapan1, kCodeKindShiftJis, kLeadBytes, KQ_SJIS_LEADS},
    {"90msp-RKSJ", kCharsetJapan1, kCodeKindShiftJis, kLeadBytes, KQ_SJIS_LEADS},
    {"90pv-RKSJ", kCharsetJapan1, kCodeKindShiftJis, kLeadBytes, KQ_SJIS_LEADS},
    {"Add-RKSJ", kCharsetJapan1, kCodeKindShiftJis, kLeadBytes, KQ_SJIS_LEADS},
    {"Ext-RKSJ", kCharsetJapan1, kCodeKindShiftJis, kLeadBytes, KQ_SJIS_LEADS},
    {"EUC", kCharsetJapan1, kCodeKindShiftJis, kLeadBytes, {{0x8E, 0x8E}, {0xA1, 0xFE}}},
    {"H", kCharsetJapan1, kCodeKindShiftJis, kTwoBytes, KQ_LEADS(0x21, 0x7E)},
    {"V", kCharsetJapan1, kCodeKindShiftJis, kTwoBytes, KQ_LEADS(0x21, 0x7E)},
    {"UniJIS-UCS2", kCharsetJapan1, kCodeKindUcs2, kTwoBytes, KQ_NO_LEADS},
    {"UniJIS-UCS2-HW", kCharsetJapan1, kCodeKindUcs2, kTwoBytes, KQ_NO_LEADS},
    {"UniJIS-UTF16", kCharsetJapan1, kCodeKindUtf16, kTwoBytes, KQ_NO_LEADS},
    {"KSC-EUC", kCharsetKorea1, kCodeKindKorean, kLeadBytes, KQ_LEADS(0xA1, 0xFE)},
    {"KSCms-UHC", kCharsetKorea1, kCodeKindKorean, kLeadBytes, KQ_LEADS(0x81, 0xFE)},
    {"KSCms-UHC-HW", kCharsetKorea1, kCodeKindKorean, kLeadBytes, KQ_LEADS(0x81, 0xFE)},
    {"KSCpc-EUC", kCharsetKorea1, kCodeKindKorean, kLeadBytes, KQ_LEADS(0xA1, 0xFD)},
    {"UniKS-UCS2", kCharsetKorea1, kCodeKindUcs2, kTwoBytes, KQ_NO_LEADS},
    {"UniKS-UTF16", kCharsetKorea1, kCodeKindUtf16, kTwoBytes, KQ_NO_LEADS},
};

#undef KQ_LEADS
#undef KQ_SJIS_LEADS
#undef KQ_NO_LEADS

// This array and the next are indexed by CidCharset, so a new charset needs an entry at the same
// position in both.
const char* const kOrderings[kCharsetCount] = {"", "GB1", "CNS1", "Japan1", "Korea1", "UCS"};
// Windows code page numbers; 1200 is little-endian UTF-16.
const uint32_t kCodePages[kCharsetCount] = {0, 936, 950, 932, 949, 1200};

}  // namespace

const PredefinedCMap* PredefinedCMaps(size_t* count) {
  *count = sizeof(kPredefined) / sizeof(kPredefined[0]);
  return kPredefined;
}

const PredefinedCMap* FindPredefinedCMap(const char* name, size_t length) {
  for (const PredefinedCMap& row : kPredefined) {
    // The name needs no terminating zero. Lengths are compared first, which keeps memcmp within
    // both strings and stops "GBK2K" from matching "GBK2K-EUC".
    if (std::strlen(row.name) == length && std::memcmp(row.name, name, length) == 0) return &row;
  }
  return nullptr;
}

const char* CharsetOrdering(int32_t charset) {
  return charset >= 0 && charset < kCharsetCount ? kOrderings[charset] : "";
}

int32_t CharsetFromOrdering(const char* ordering, size_t length) {
  // Starts behind kCharsetNone, which is the answer for a failed search and not a candidate.
  for (int32_t charset = kCharsetGB1; charset < kCharsetCount; ++charset) {
    if (std::strlen(kOrderings[charset]) == length &&
        std::memcmp(kOrderings[charset], ordering, length) == 0) {
      return charset;
    }
  }
  return kCharsetNone;
}

uint32_t CharsetCodePage(int32_t charset) {
  // Both bounds are tested before the array is read, so a negative or too large charset counts as
  // none.
  return charset >= 0 && charset < kCharsetCount ? kCodePages[charset] : 0;
}
