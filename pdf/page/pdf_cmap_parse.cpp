// Embedded CMaps: code-space ranges, cidchar and cidrange mappings, the
// writing mode and the Ordering. usecmap is recognised and not followed.
#include <algorithm>
#include <cstring>

#include "base/word_lexer.h"
#include "pdf/page/code_range_filler.h"
#include "pdf/page/pdf_cmap.h"

namespace {

using Bounds = std::vector<uint32_t, ManagedAllocator<uint32_t>>;

// A cidchar or cidrange of codes below 0x10000.
struct NarrowMapping {
  uint32_t low;
  uint32_t high;
  uint32_t first_cid;
};
using NarrowMappings = std::vector<NarrowMapping, ManagedAllocator<NarrowMapping>>;

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  c |= 0x20;
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "<hex>" up to the first byte that is not a hexadecimal digit (8 digits at
// most count), or decimal digits (held at 0xFFFFFFFF).
uint32_t ReadCode(ByteStringView word) {
  uint64_t value = 0;
  if (!word.IsEmpty() && word[0] == '<') {
    for (int32_t i = 1, digits = 0; i < word.GetLength() && digits < 8; ++i, ++digits) {
      const int digit = HexDigit(word[i]);
      if (digit < 0) break;
      value = value * 16 + digit;
    }
    return static_cast<uint32_t>(value);
  }
  for (int32_t i = 0; i < word.GetLength() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = std::min<uint64_t>(value * 10 + (word[i] - '0'), 0xFFFFFFFF);
  }
  return static_cast<uint32_t>(value);
}

// Reads groups of `size` words up to `end`; false at the end keyword or the
// end of the data.
bool ReadGroup(WordLexer& lexer, ByteStringView end, uint32_t* values, int size) {
  for (int i = 0; i < size; ++i) {
    const ByteStringView word = lexer.GetWord();
    if (word.IsEmpty() || word == end) return false;
    values[i] = ReadCode(word);
  }
  return true;
}

int ByteCountOf(uint32_t high) {
  if (high < 0x100) return 1;
  if (high < 0x10000) return 2;
  return high < 0x1000000 ? 3 : 4;
}

// Fills the table with the mappings, a later one over an earlier one: the
// mappings are taken last to first, and each code is written once.
void FillCodeTable(const NarrowMappings& mappings, uint16_t* table) {
  CodeRangeFiller filler(0x10000);
  for (auto it = mappings.rbegin(); it != mappings.rend(); ++it) {
    filler.Take(it->low, it->high, [&](uint32_t first, uint32_t last) {
      for (uint32_t code = first; code <= last; ++code) {
        const uint64_t cid = uint64_t{it->first_cid} + (code - it->low);
        if (cid <= 0xFFFF) table[code] = static_cast<uint16_t>(cid);
      }
    });
  }
}

}  // namespace

void PdfCMap::SetCodeSpaceRanges(const Bounds& bounds) {
  const size_t pairs = bounds.size() / 2;
  if (pairs <= 1) {
    coding_scheme_ = pairs == 1 && bounds[1] >= 0x100 ? kTwoBytes : kOneByte;
    return;
  }
  coding_scheme_ = kCodeSpaceRanges;
  std::vector<CMapCodeSpace::Range, ManagedAllocator<CMapCodeSpace::Range>> ranges;
  ranges.reserve(pairs);
  for (size_t i = 0; i < pairs; ++i) {
    CMapCodeSpace::Range range{};
    range.byte_count = static_cast<uint8_t>(ByteCountOf(bounds[2 * i + 1]));
    for (int byte = 0; byte < range.byte_count; ++byte) {
      const int shift = 8 * (range.byte_count - 1 - byte);
      range.low[byte] = static_cast<uint8_t>(bounds[2 * i] >> shift);
      range.high[byte] = static_cast<uint8_t>(bounds[2 * i + 1] >> shift);
    }
    ranges.push_back(range);
  }
  code_space_.Set(std::move(ranges));
}

bool PdfCMap::ParseEmbedded(const uint8_t* data, uint32_t size) {
  Reset();
  if (!AllocateCodeTable()) return false;
  NarrowMappings narrow;
  Bounds bounds;
  WordLexer lexer(data, size);
  for (ByteStringView word = lexer.GetWord(); !word.IsEmpty(); word = lexer.GetWord()) {
    uint32_t values[3];
    if (word == "begincidchar" || word == "begincidrange") {
      const bool range = word == "begincidrange";
      const ByteStringView end = range ? "endcidrange" : "endcidchar";
      while (ReadGroup(lexer, end, values, range ? 3 : 2)) {
        const uint32_t high = range ? values[1] : values[0];
        const uint32_t cid = values[range ? 2 : 1];
        if (values[0] > high) continue;
        if (high < 0x10000) {
          narrow.push_back({values[0], high, cid});
        } else {
          wide_mappings_.push_back({values[0], high, cid});
        }
      }
    } else if (word == "begincodespacerange") {
      while (ReadGroup(lexer, "endcodespacerange", values, 2)) {
        bounds.push_back(values[0]);
        bounds.push_back(values[1]);
      }
    } else if (word == "/WMode") {
      vertical_ = ReadCode(lexer.GetWord()) == 1;
    } else if (word == "/Ordering") {
      ByteStringView ordering = lexer.GetWord();
      if (ordering.GetLength() >= 2 && (ordering[0] == '(' || ordering[0] == '/')) {
        const int32_t strip = ordering[0] == '(' && ordering[ordering.GetLength() - 1] == ')';
        ordering = ByteStringView(ordering.GetPtr() + 1, ordering.GetLength() - 1 - strip);
      }
      charset_ = CharsetFromOrdering(ordering.GetChars(), ordering.GetLength());
    } else if (word == "/Registry" || word == "/Supplement") {
      lexer.GetWord();
    }
  }
  FillCodeTable(narrow, code_to_cid_.get());
  std::stable_sort(
      wide_mappings_.begin(), wide_mappings_.end(),
      [](const WideMapping& a, const WideMapping& b) { return a.first_code < b.first_code; });
  SetCodeSpaceRanges(bounds);
  loaded_ = true;
  return true;
}
