/*
 * Checks a lexer that splits a byte block into words by two routes: GetNextWord, which also
 * reports a kind and returns delimiters apart, and GetWord, which returns a bracketed string as
 * one word. NextWords and WholeWords collect each route's output up to its end mark for the tables
 * of expected words. The last test runs both routes over mutated inputs and checks that each word
 * moves the position on and that the position stays within the block.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/word_lexer.h"
#include "tests/support/mutation.h"

// For failure messages; found by argument-dependent lookup.
static void PrintTo(WordKind kind, std::ostream* out) { *out << "kind " << int(kind); }

namespace {

using Words = std::vector<std::pair<std::string, WordKind>>;

const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// The end shows in the kind here, and start and length are not read after it. The words point into
// the input, so they are copied out.
Words NextWords(const std::string& text) {
  WordLexer lexer(Bytes(text), static_cast<uint32_t>(text.size()));
  Words words;
  for (;;) {
    const uint8_t* start;
    uint32_t length;
    WordKind kind;
    lexer.GetNextWord(&start, &length, &kind);
    if (kind == WordKind::kEnd) break;
    words.emplace_back(std::string(reinterpret_cast<const char*>(start), length), kind);
  }
  return words;
}

// GetWord reports no kind: an empty view marks the end.
std::vector<std::string> WholeWords(const std::string& text) {
  WordLexer lexer(Bytes(text), static_cast<uint32_t>(text.size()));
  std::vector<std::string> words;
  for (ByteStringView word = lexer.GetWord(); !word.IsEmpty(); word = lexer.GetWord()) {
    words.emplace_back(word.GetChars(), word.GetLength());
  }
  return words;
}

constexpr WordKind kNumber = WordKind::kNumber;
constexpr WordKind kOther = WordKind::kOther;
constexpr WordKind kDelimiter = WordKind::kDelimiter;
constexpr WordKind kName = WordKind::kName;

TEST(WordLexer, NextWords) {
  // The kind follows from the bytes of the word, not from its value: "1.2.3" counts as a number,
  // while one regular byte makes "1a" kOther. "<<<" is taken from the left, the pair first and
  // then the single "<".
  const struct {
    // Some literals below are split because a hex escape takes every hex digit after it: "\x0Bb"
    // would be one escape, and "\02" one octal byte. The explicit length of 5 keeps the text after
    // the NUL.
    std::string text;
    Words words;
  } cases[] = {
      {"  % note\r\n/Name[1 2]",
       {{"/Name", kName}, {"[", kDelimiter}, {"1", kNumber}, {"2", kNumber}, {"]", kDelimiter}}},
      {"<<>>", {{"<<", kDelimiter}, {">>", kDelimiter}}},
      {"<<<", {{"<<", kDelimiter}, {"<", kDelimiter}}},
      {"-.5 1.2.3 abc1 1a",
       {{"-.5", kNumber}, {"1.2.3", kNumber}, {"abc1", kOther}, {"1a", kOther}}},
      {"{dup 0.5 mul}",
       {{"{", kDelimiter}, {"dup", kOther}, {"0.5", kNumber}, {"mul", kOther}, {"}", kDelimiter}}},
      // A name takes regular and numeric bytes; '#' is regular.
      {"/A#20-1/B(x)", {{"/A#20-1", kName}, {"/B", kName}, {"(", kDelimiter}, {"x", kOther},
                        {")", kDelimiter}}},
      {"/Name%c\n/N2", {{"/Name", kName}, {"/N2", kName}}},
      {"1%a\r2%b\n3", {{"1", kNumber}, {"2", kNumber}, {"3", kNumber}}},
      // The last byte of the data.
      {"a <", {{"a", kOther}, {"<", kDelimiter}}},
      {"a /", {{"a", kOther}, {"/", kName}}},
      {"a/", {{"a", kOther}, {"/", kName}}},
      {"12", {{"12", kNumber}}},
      // Comments that run to the end, or fill the data.
      {"1 % no end of line", {{"1", kNumber}}},
      {"%\r", {}},
      {"", {}},
      {" \t\r\n\f", {}},
      // NUL and 0x80 are white space; 0x0B and 0x81 are regular.
      {std::string("1\0" "2\x80" "3", 5), {{"1", kNumber}, {"2", kNumber}, {"3", kNumber}}},
      {"a\x0B" "b\x81", {{"a\x0B" "b\x81", kOther}}},
      {"1\x0B", {{"1\x0B", kOther}}},
  };
  for (const auto& c : cases) EXPECT_EQ(NextWords(c.text), c.words) << '"' << c.text << '"';
}

// Parentheses nest: in (a(b)c\)d) the depth goes 1, 2, 1, the escaped one leaves it at 1, and the
// last brings it to 0 and ends the word. A string cut off by the end of the data comes back as far
// as it goes, opening byte included.
TEST(WordLexer, WholeStrings) {
  const struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"<a> <<>>", {"<a>", "<<", ">>"}},
      {"(a(b)c\\)d) x", {"(a(b)c\\)d)", "x"}},
      {"[(a)<0A>]", {"[", "(a)", "<0A>", "]"}},
      {"(%not a comment)", {"(%not a comment)"}},
      // Strings that the data ends inside.
      {"<ab", {"<ab"}},
      {"<", {"<"}},
      {"(abc", {"(abc"}},
      {"(a(b)", {"(a(b)"}},
      {"(ab\\", {"(ab\\"}},
      {"(", {"("}},
  };
  for (const auto& c : cases) EXPECT_EQ(WholeWords(c.text), c.words) << '"' << c.text << '"';
}

// Every call moves on or ends, and nothing is read outside the block: each
// input lies in a heap block of exactly its size, so AddressSanitizer sees a
// one-byte overread.
TEST(WordLexer, HostileInputStaysInsideTheData) {
  const std::string originals[] = {
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange % ranges\r\n"
      "2 beginbfchar <0003> <0020> <0024> <0041> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end",
      "{ 2 copy lt { exch } if pop 0.5 mul -.25 add 360 mod } "
      "(nested (paren) \\) and \\\\) /N#20ame <<>> [1.2.3] %tail",
  };
  constexpr size_t kMutantsPerOriginal = 5000;
  uint64_t seed = 20240617;
  for (const std::string& original : originals) {
    for (const kqtest::Mutant& mutant :
         kqtest::MakeMutants(original, seed++, kMutantsPerOriginal)) {
      const uint32_t size = static_cast<uint32_t>(mutant.bytes.size());
      // A mutant of size 0 still gets a block, of which no byte may be read.
      const std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
      std::copy(mutant.bytes.begin(), mutant.bytes.end(), block.get());
      SCOPED_TRACE(mutant.description);

      WordLexer next_words(block.get(), size);
      for (;;) {
        const uint32_t before = next_words.GetPosition();
        const uint8_t* start;
        uint32_t length;
        WordKind kind;
        next_words.GetNextWord(&start, &length, &kind);
        ASSERT_LE(next_words.GetPosition(), size);
        if (kind == WordKind::kEnd) break;
        // A word that left the position unchanged would make this loop endless. The start may lie
        // beyond the old position, because white space and comments are skipped first, but the
        // word must end exactly at the new one.
        ASSERT_GT(next_words.GetPosition(), before);
        ASSERT_GE(start, block.get() + before);
        ASSERT_EQ(start + length, block.get() + next_words.GetPosition());
      }

      WordLexer whole_words(block.get(), size);
      for (;;) {
        const uint32_t before = whole_words.GetPosition();
        const ByteStringView word = whole_words.GetWord();
        ASSERT_LE(whole_words.GetPosition(), size);
        if (word.IsEmpty()) break;
        ASSERT_GT(whole_words.GetPosition(), before);
        ASSERT_EQ(word.GetPtr() + word.GetLength(), block.get() + whole_words.GetPosition());
      }
    }
  }
}

}  // namespace
