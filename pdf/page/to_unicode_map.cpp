/*
 * Reads a CMap word by word into two tables, one for values of a single unit and one for longer
 * values, kept as spans of a shared unit array. Load hands the stream's data to Parse, which
 * stores each pair through SetValue, so a code sits in one table at most and its latest value
 * wins. Lookup asks the identity flag, then the tables, then the charset's table. ReverseLookup
 * works from an index of the one-unit values, built on demand and discarded by Parse.
 */
#include "pdf/page/to_unicode_map.h"

#include "base/word_lexer.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/page/cid_to_unicode.h"
#include "pdf/page/page_module.h"
#include "platform/core/hex_digit.h"

namespace {

// A source code: hexadecimal digits after "<" up to the first other byte,
// or decimal digits. Codes are at most four bytes; longer ones keep their
// last four.
uint32_t ReadCode(ByteStringView word) {
  uint32_t code = 0;
  if (!word.IsEmpty() && word[0] == '<') {
    for (int32_t i = 1; i < word.GetLength(); ++i) {
      const int digit = kq::HexDigitValue(word[i]);
      if (digit < 0) break;
      code = code << 4 | static_cast<uint32_t>(digit);
    }
    return code;
  }
  for (int32_t i = 0; i < word.GetLength() && word[i] >= '0' && word[i] <= '9'; ++i) {
    code = code * 10 + (word[i] - '0');
  }
  return code;
}

// A destination in angle brackets: UTF-16 units of four hexadecimal digits;
// a shorter last group is a unit of its own.
template <typename Units>
void ReadUnits(ByteStringView word, Units& units) {
  // Callers reuse one buffer, so it is cleared even for a word that isn't in brackets; the empty
  // result then makes SetValue do nothing.
  units.clear();
  if (word.IsEmpty() || word[0] != '<') return;
  uint32_t unit = 0;
  int digits = 0;
  for (int32_t i = 1; i < word.GetLength(); ++i) {
    const int digit = kq::HexDigitValue(word[i]);
    if (digit < 0) {
      if (word[i] == '>') break;
      continue;  // white space may split the digits
    }
    unit = unit << 4 | static_cast<uint32_t>(digit);
    if (++digits == 4) {
      // Surrogates get no special treatment: <D83DDE00> gives the two units D83D and DE00, which
      // makes it a value of several units.
      units.push_back(static_cast<char16_t>(unit));
      unit = 0;
      digits = 0;
    }
  }
  if (digits > 0) units.push_back(static_cast<char16_t>(unit));
}

int32_t CharsetOfWord(ByteStringView word) {
  if (word == "/Adobe-GB1-UCS2") return 1;
  if (word == "/Adobe-CNS1-UCS2") return 2;
  if (word == "/Adobe-Japan1-UCS2") return 3;
  if (word == "/Adobe-Korea1-UCS2") return 4;
  return 0;
}

}  // namespace

void ToUnicodeMap::Load(const PdfStream* stream) {
  if (!stream) return;
  PdfStreamAccessor data;
  data.LoadAllData(stream, false, 0, false);
  Parse(ByteStringView(data.GetData(), static_cast<int32_t>(data.GetSize())));
}

void ToUnicodeMap::SetValue(uint32_t code, const Units& value) {
  if (value.empty()) return;
  if (value.size() == 1) {
    // Lookup asks singles_ first, so a code must leave one table when it enters the other, or an
    // old value would hide the new one.
    multiples_.erase(code);
    singles_[code] = value[0];
    return;
  }
  singles_.erase(code);
  // The start is the array's size before the units are appended. Units are never removed, so
  // earlier spans stay valid; a replaced value's units just lie unused.
  multiples_[code] = Span{static_cast<uint32_t>(units_.size()), static_cast<uint32_t>(value.size())};
  units_.insert(units_.end(), value.begin(), value.end());
}

// Adds to what the map already holds: only the reverse index is reset.
void ToUnicodeMap::Parse(ByteStringView cmap) {
  lowest_codes_.clear();
  indexed_ = false;
  WordLexer lexer(cmap.GetPtr(), static_cast<uint32_t>(cmap.GetLength()));
  Units value;
  for (ByteStringView word = lexer.GetWord(); !word.IsEmpty(); word = lexer.GetWord()) {
    if (word == "beginbfchar") {
      while (true) {
        const ByteStringView source = lexer.GetWord();
        // An empty word means the end of the data, so a block without its closing word still ends.
        if (source.IsEmpty() || source == "endbfchar") break;
        ReadUnits(lexer.GetWord(), value);
        SetValue(ReadCode(source), value);
      }
    } else if (word == "beginbfrange") {
      while (true) {
        const ByteStringView low_word = lexer.GetWord();
        if (low_word.IsEmpty() || low_word == "endbfrange") break;
        // The start 0x0120 with an end word of 0x0135 covers 22 codes. With 0x01F0 and 0x0210 the
        // end becomes 0x0110, below the start, and no code is set.
        const uint32_t low = ReadCode(low_word);
        // Only the last byte may vary across a range.
        const uint32_t high = (low & ~0xFFu) | (ReadCode(lexer.GetWord()) & 0xFF);
        const ByteStringView destination = lexer.GetWord();
        if (destination == "[") {
          // The counter has 64 bits because `high` can be 0xFFFFFFFF, which a 32-bit counter could
          // never pass.
          for (uint64_t code = low;; ++code) {
            const ByteStringView element = lexer.GetWord();
            if (element.IsEmpty() || element == "]") break;
            ReadUnits(element, value);
            // Elements past the range are read but not stored, so that the lexer still gets to the
            // closing bracket.
            if (code <= high) SetValue(static_cast<uint32_t>(code), value);
          }
          continue;
        }
        ReadUnits(destination, value);
        // Without a unit there is nothing to raise, and back() of an empty vector is undefined.
        if (value.empty()) continue;
        // A start of several units raises its last unit per code.
        for (uint64_t code = low; code <= high; ++code) {
          SetValue(static_cast<uint32_t>(code), value);
          // Codes 0x20 to 0x22 with <0041> become U+0041, U+0042 and U+0043; with <00660069> the
          // second code gets 0066 006A.
          ++value.back();
        }
      }
    } else if (const int32_t charset = CharsetOfWord(word)) {
      charset_ = charset;
    }
  }
  // Done after the loop, since the charset word may stand anywhere in the CMap.
  PageModule* module = PageModule::Current();
  if (charset_ && module) fallback_ = module->GetFontGlobals()->GetCidToUnicode(charset_, false);
}

WideString ToUnicodeMap::Lookup(uint32_t code) const {
  if (identity_) {
    return code != 0 && code <= 0xFFFF ? WideString(static_cast<char16_t>(code)) : WideString();
  }
  const auto single = singles_.find(code);
  if (single != singles_.end()) return WideString(single->second);
  const auto multiple = multiples_.find(code);
  if (multiple == multiples_.end()) {
    const char16_t unicode = fallback_ ? fallback_->UnicodeFromCid(code) : 0;
    return unicode ? WideString(unicode) : WideString();
  }
  return WideString(units_.data() + multiple->second.start,
                    static_cast<int32_t>(multiple->second.count));
}

int64_t ToUnicodeMap::ReverseLookup(char16_t unicode) const {
  if (identity_) return unicode != 0 ? int64_t{unicode} : -1;
  if (!indexed_) {
    for (const auto& [code, value] : singles_) {
      // The hash map yields codes in no fixed order, so the lower one is picked by comparison: if
      // 0x20 and 0xA0 both mean U+0020, the answer is 0x20.
      const auto [entry, added] = lowest_codes_.emplace(value, code);
      if (!added && code < entry->second) entry->second = code;
    }
    indexed_ = true;
  }
  const auto found = lowest_codes_.find(unicode);
  // The 64-bit result keeps -1 apart from every code, 0xFFFFFFFF included.
  return found == lowest_codes_.end() ? -1 : int64_t{found->second};
}
