// A font's ToUnicode CMap: character codes to the text they stand for.
// Values of one UTF-16 unit are kept apart from values of several, so
// that every unit, U+FFFF included, is a plain value.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/byte_string_view.h"
#include "base/memory_manager.h"
#include "base/wide_string.h"

class CidToUnicodeTable;
class PdfStream;

class ToUnicodeMap : public ManagedObject {
 public:
  ToUnicodeMap() = default;
  ToUnicodeMap(const ToUnicodeMap&) = delete;
  ToUnicodeMap& operator=(const ToUnicodeMap&) = delete;

  // Reads the bfchar and bfrange blocks and the charset words of a CMap.
  void Load(const PdfStream* stream);
  void Parse(ByteStringView cmap);
  // The map a ToUnicode entry naming Identity-H or Identity-V gives: each
  // code is its own UTF-16 unit.
  void SetIdentity() { identity_ = true; }
  // Whether the map says nothing: no code, no charset, not the identity.
  bool IsEmpty() const {
    return singles_.empty() && multiples_.empty() && !charset_ && !identity_;
  }

  // The code's text; one character of the charset's table (the code read as
  // a CID) when the map does not hold the code; empty otherwise.
  WideString Lookup(uint32_t code) const;
  // The lowest code whose one-unit value is `unicode`; -1 for none. The
  // first call indexes the map.
  int64_t ReverseLookup(char16_t unicode) const;
  // The character collection named by an Adobe-...-UCS2 word (1 GB1, 2
  // CNS1, 3 Japan1, 4 Korea1); 0 when none was named. Codes the map does
  // not hold fall back to that collection's CID-to-Unicode table.
  int32_t GetCharset() const { return charset_; }

 private:
  using Units = std::vector<char16_t, ManagedAllocator<char16_t>>;
  template <typename Value>
  using CodeMap =
      std::unordered_map<uint32_t, Value, std::hash<uint32_t>, std::equal_to<uint32_t>,
                         ManagedAllocator<std::pair<const uint32_t, Value>>>;
  // Where a value of several units lies in `units_`.
  struct Span {
    uint32_t start;
    uint32_t count;
  };

  void SetValue(uint32_t code, const Units& value);

  CodeMap<char16_t> singles_;
  CodeMap<Span> multiples_;
  // Unit -> its lowest code, made on the first reverse look-up.
  mutable CodeMap<uint32_t> lowest_codes_;
  mutable bool indexed_ = false;
  Units units_;
  int32_t charset_ = 0;
  bool identity_ = false;
  const CidToUnicodeTable* fallback_ = nullptr;  // the page module's
};
