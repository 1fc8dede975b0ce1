/*
 * Scans CMap text word by word in a single pass. ParseAdobeCMap looks for the operators that open
 * a mapping section and hands the shared Words reader to the matching Read function, which
 * consumes words up to the section's end word; the main loop then goes on from there. Other words,
 * such as the count before a section, are passed over.
 */
#include "pdf/page/cjk_data/adobe_cmap_source.h"

#include <cstdlib>

namespace cjkdata {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsDelimiter(char c) {
  return c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')' || c == '/' ||
         c == '%' || c == '{' || c == '}';
}

// Words of PostScript text: "<hex>", "(string)", "/name", "[", "]" and plain
// words; comments are skipped.
class Words {
 public:
  // Keeps a reference, so the text must outlive the reader.
  explicit Words(const std::string& text) : text_(text) {}

  // Empty at the end.
  std::string Next() {
    while (pos_ < text_.size()) {
      if (IsSpace(text_[pos_])) {
        ++pos_;
      } else if (text_[pos_] == '%') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
    if (pos_ >= text_.size()) return {};
    const size_t start = pos_;
    const char c = text_[pos_++];
    if (c == '<' || c == '(') {
      // The word keeps both its brackets; one that is never closed runs to the end of the text.
      const char close = c == '<' ? '>' : ')';
      while (pos_ < text_.size() && text_[pos_] != close) ++pos_;
      if (pos_ < text_.size()) ++pos_;
    } else if (c == '/' || !IsDelimiter(c)) {
      while (pos_ < text_.size() && !IsSpace(text_[pos_]) && !IsDelimiter(text_[pos_])) ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }

 private:
  const std::string& text_;
  size_t pos_ = 0;
};

// The hexadecimal digits of "<...>" as a value, and their count.
uint32_t HexValue(const std::string& word, int* digits) {
  uint32_t value = 0;
  *digits = 0;
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    const char c = word[i];
    // Setting bit 0x20 folds capitals to small letters, so A and a both give 10. The word must
    // hold only hex digits between its brackets.
    const uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + digit;
    ++*digits;
  }
  return value;
}

// The digit count matters as well as the value: <41> and <0041> are both 0x41, but one and two
// bytes long.
uint32_t CodeOf(const std::string& word, int* bytes) {
  int digits = 0;
  const uint32_t value = HexValue(word, &digits);
  *bytes = digits / 2;
  return value;
}

std::vector<uint16_t> UnitsOf(const std::string& word) {
  std::vector<uint16_t> units;
  // Takes four digits at a time between the brackets: <D840DC0B> gives D840 and DC0B, and fewer
  // than four digits give no unit.
  for (size_t i = 1; i + 4 < word.size(); i += 4) {
    units.push_back(static_cast<uint16_t>(std::strtoul(word.substr(i, 4).c_str(), nullptr, 16)));
  }
  return units;
}

void ReadCidMappings(Words& words, bool ranges, const std::string& end, AdobeCMapSource& out) {
  for (std::string word = words.Next(); !word.empty() && word != end; word = words.Next()) {
    CidMapping mapping{};
    mapping.low = CodeOf(word, &mapping.bytes);
    // The range <8140> <817E> 633 takes 0x8140 to CID 633 and so 0x817E to 695. A single character
    // is a range of one code.
    mapping.high = ranges ? CodeOf(words.Next(), &mapping.bytes) : mapping.low;
    mapping.first_cid = static_cast<uint32_t>(std::strtoul(words.Next().c_str(), nullptr, 10));
    out.cids.push_back(mapping);
  }
}

void ReadUnicodeChars(Words& words, AdobeCMapSource& out) {
  for (std::string word = words.Next(); !word.empty() && word != "endbfchar"; word = words.Next()) {
    int bytes = 0;
    const uint32_t code = CodeOf(word, &bytes);
    out.unicodes.push_back({code, UnitsOf(words.Next())});
  }
}

void ReadUnicodeRanges(Words& words, AdobeCMapSource& out) {
  for (std::string word = words.Next(); !word.empty() && word != "endbfrange";
       word = words.Next()) {
    int bytes = 0;
    const uint32_t low = CodeOf(word, &bytes);
    const uint32_t high = CodeOf(words.Next(), &bytes);
    std::string target = words.Next();
    if (target == "[") {
      uint32_t code = low;
      // In the array form each element is the target of the next code, and the closing bracket,
      // not the high code, ends the list.
      for (target = words.Next(); !target.empty() && target != "]"; target = words.Next()) {
        out.unicodes.push_back({code++, UnitsOf(target)});
      }
      continue;
    }
    std::vector<uint16_t> units = UnitsOf(target);
    // An empty target adds nothing, which also keeps units.back() valid.
    for (uint32_t code = low; code <= high && !units.empty(); ++code) {
      out.unicodes.push_back({code, units});
      // Only the last unit advances: codes 10 to 12 with target 4E00 get 4E00, 4E01 and 4E02.
      ++units.back();
    }
  }
}

}  // namespace

AdobeCMapSource ParseAdobeCMap(const std::string& text) {
  AdobeCMapSource out;
  Words words(text);
  std::string previous;
  for (std::string word = words.Next(); !word.empty(); word = words.Next()) {
    if (word == "usecmap" && previous.size() > 1 && previous[0] == '/') {
      out.parent = previous.substr(1);
    } else if (word == "begincidchar") {
      ReadCidMappings(words, false, "endcidchar", out);
    } else if (word == "begincidrange") {
      ReadCidMappings(words, true, "endcidrange", out);
    } else if (word == "beginbfchar") {
      ReadUnicodeChars(words, out);
    } else if (word == "beginbfrange") {
      ReadUnicodeRanges(words, out);
    }
    // The usecmap operator follows its operand, so the parent's name is the word before it.
    previous = word;
  }
  return out;
}

}  // namespace cjkdata
