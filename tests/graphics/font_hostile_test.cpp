// Hostile font programs and collection headers: seeded mutants through the
// engine font and the face cache give a face or none, never a sanitizer
// report or a huge request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/builtin_fonts.h"
#include "graphics/engine_font.h"
#include "graphics/font_collection.h"
#include "graphics/font_manager.h"
#include "graphics/graphics_module.h"
#include "tests/graphics/font_fixtures.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"

namespace {

// InnerMutants makes this many from each of two parts, so 240 for one multiple master.
constexpr size_t kMutantsPerProgram = 120;

class FontHostile : public testing::Test {
 protected:
  void SetUp() override { kqtest::EnsureGraphicsModule(); }
};

// Loads the program, measures every glyph and fits a multiple master's
// width axis to each; any outcome but a crash will do.
void LoadAndMeasure(const std::string& program) {
  EngineFont font;
  if (!font.LoadEmbedded(reinterpret_cast<const uint8_t*>(program.data()), program.size())) {
    // A font whose program was refused must still answer a measurement, with 0.
    EXPECT_EQ(font.GetGlyphWidth(0), 0);
    return;
  }
  const FT_Long glyphs = font.GetFace()->num_glyphs;
  // A damaged program can claim a great many glyphs; the cap keeps the time for one mutant
  // bounded.
  for (FT_Long glyph = 0; glyph < glyphs && glyph < 1000; ++glyph) {
    font.GetGlyphWidth(static_cast<uint32_t>(glyph));
    font.AdjustMultipleMasterWidth(static_cast<uint32_t>(glyph), 500, 700);
  }
}

// A Type 1 program's three segments: the clear text with the font
// dictionary, the encrypted private part and the trailer.
struct Type1Segments {
  std::string clear, encrypted, trailer;
};

// Each segment starts with six bytes: 0x80, a kind and a little-endian length. Nothing is checked
// against the end of the data, so this is for well-formed programs only; the tests call it before
// any damage is done.
Type1Segments SplitSegments(const std::string& pfb) {
  std::string parts[3];
  size_t at = 0;
  for (std::string& part : parts) {
    uint32_t length = 0;
    // Reads from the highest length byte, at offset 5, down to the lowest at offset 2.
    for (int i = 5; i >= 2; --i) length = length << 8 | static_cast<uint8_t>(pfb[at + i]);
    part = pfb.substr(at + 6, length);
    at += 6 + length;
  }
  return {parts[0], parts[1], parts[2]};
}

// The inverse of SplitSegments. Lengths are written from the actual parts, so a mutant that grew
// or shrank still has correct framing and its damage reaches the parser behind it.
std::string JoinSegments(const Type1Segments& segments) {
  std::string pfb;
  const std::pair<char, const std::string*> parts[] = {
      {1, &segments.clear}, {2, &segments.encrypted}, {1, &segments.trailer}};
  for (const auto& [kind, bytes] : parts) {
    pfb += {'\x80', kind};
    for (int shift = 0; shift < 32; shift += 8) pfb += static_cast<char>(bytes->size() >> shift);
    pfb += *bytes;
  }
  // The end marker has a kind but no length.
  return pfb + "\x80\x03";
}

// The private part's cipher, so that damage can be done to its plain text.
std::string Eexec(const std::string& input, bool encrypt) {
  // Both directions must start from the same key, the one Type 1 fixes for this encryption. Its
  // high byte is 0xD9, so a first plain byte of 0 becomes 0xD9.
  uint16_t key = 55665;
  std::string output(input.size(), '\0');
  for (size_t i = 0; i < input.size(); ++i) {
    const uint8_t in = static_cast<uint8_t>(input[i]);
    const uint8_t out = in ^ (key >> 8);
    output[i] = static_cast<char>(out);
    // The next key depends on the encrypted byte, which is the output when encrypting and the
    // input when decrypting. Both directions therefore run through the same keys and undo each
    // other. The unsigned factors make the overflow well defined.
    key = static_cast<uint16_t>(((encrypt ? out : in) + key) * 52845u + 22719u);
  }
  return output;
}

// Mutants of a multiple-master program's font dictionary (axes, design
// map, weight vector) and of its decrypted private part (subroutines and
// blending charstrings), each packed into a program again.
std::vector<kqtest::Mutant> InnerMutants(const std::string& pfb, uint64_t seed) {
  const Type1Segments segments = SplitSegments(pfb);
  std::vector<kqtest::Mutant> mutants;
  for (kqtest::Mutant& mutant : kqtest::MakeMutants(segments.clear, seed, kMutantsPerProgram)) {
    mutants.push_back({"font dictionary " + mutant.description,
                       JoinSegments({mutant.bytes, segments.encrypted, segments.trailer})});
  }
  // Damage to an encrypted byte would upset the keys, and so the plain text, of everything after
  // it. Mutating the plain text keeps each change local.
  const std::string plain = Eexec(segments.encrypted, false);
  for (kqtest::Mutant& mutant : kqtest::MakeMutants(plain, seed + 1, kMutantsPerProgram)) {
    mutants.push_back(
        {"private part " + mutant.description,
         JoinSegments({segments.clear, Eexec(mutant.bytes, true), segments.trailer})});
  }
  return mutants;
}

TEST_F(FontHostile, MutatedMultipleMastersLoadOrFailCleanly) {
  kqtest::LargestRequestWatcher requests;
  uint64_t seed = 40;
  for (const BuiltinFontProgram* program :
       {&kBuiltinSansMultipleMaster, &kBuiltinSerifMultipleMaster}) {
    const std::string bytes(reinterpret_cast<const char*>(program->data), program->size);
    // Splitting and joining must reproduce the program exactly; otherwise the mutants would carry
    // damage of the helpers' own making.
    ASSERT_EQ(JoinSegments(SplitSegments(bytes)), bytes);
    // InnerMutants uses its seed and the one after it, so steps of two keep the programs apart: 42
    // and 43, then 44 and 45.
    for (const kqtest::Mutant& mutant : InnerMutants(bytes, seed += 2)) {
      SCOPED_TRACE(mutant.description);
      // Starts afresh for each mutant, so an oversized request is reported under the mutant that
      // caused it.
      requests.Reset();
      LoadAndMeasure(mutant.bytes);
      EXPECT_LE(requests.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
    }
  }
}

// Here the whole file is mutated, so the damage can also hit the segment headers that InnerMutants
// keeps intact.
TEST_F(FontHostile, MutatedProgramsLoadOrFailCleanly) {
  struct Program {
    const char* what;
    std::string bytes;
  } const programs[] = {
      {"TrueType", kqtest::SharedFontFixtures().truetype_2048},
      {"CFF", kqtest::SharedFontFixtures().cff_1000},
      {"multiple-master sans",
       std::string(reinterpret_cast<const char*>(kBuiltinSansMultipleMaster.data),
                   kBuiltinSansMultipleMaster.size)},
      {"multiple-master serif",
       std::string(reinterpret_cast<const char*>(kBuiltinSerifMultipleMaster.data),
                   kBuiltinSerifMultipleMaster.size)},
  };
  kqtest::LargestRequestWatcher requests;
  uint64_t seed = 30;
  for (const Program& program : programs) {
    for (const kqtest::Mutant& mutant :
         kqtest::MakeMutants(program.bytes, seed++, kMutantsPerProgram)) {
      SCOPED_TRACE(std::string(program.what) + ": " + mutant.description);
      requests.Reset();
      LoadAndMeasure(mutant.bytes);
      EXPECT_LE(requests.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
    }
  }
}

TEST_F(FontHostile, MutatedCollectionHeadersFindAFaceOrNone) {
  const std::string& collection = kqtest::SharedFontFixtures().collection_2;
  // Read from the undamaged collection; in a mutant this offset may no longer be listed.
  const uint32_t second_offset = kqtest::CollectionFaceOffset(collection, 1);
  std::vector<kqtest::Mutant> headers = kqtest::MakeMutants(collection, 300, kMutantsPerProgram);
  headers.push_back(
      {"claims 2^32 - 1 faces", std::string("ttcf\0\1\0\0\xff\xff\xff\xff\0\0\0\20", 16)});
  FontManager* manager = GraphicsModule::Get()->GetFontManager();
  kqtest::LargestRequestWatcher requests;
  for (const kqtest::Mutant& header : headers) {
    SCOPED_TRACE(header.description);
    requests.Reset();
    const auto* bytes = reinterpret_cast<const uint8_t*>(header.bytes.data());
    const uint32_t size = header.bytes.size();
    // The offset table cannot hold more than size / 4 entries, whatever count the header claims.
    // The added 1 lets index 0 pass for data under four bytes.
    EXPECT_LT(CollectionFaceIndex(bytes, size, second_offset), size / 4 + 1);
    const uint32_t checksum = CollectionChecksum(bytes, size);
    FT_Face cached = manager->CacheCollectionFace(
        size, checksum, kqtest::CopyToLibraryMemory(header.bytes), second_offset);
    uint8_t* data = nullptr;
    FT_Face found = manager->FindCachedCollectionFace(size, checksum, 0, &data);
    if (!cached) {
      // Holds only because each pass releases its users, so no earlier mutant's entry is left to
      // be found.
      EXPECT_EQ(found, nullptr);  // nothing was cached
    }
    if (found) {
      EXPECT_NE(data, nullptr);
    }
    // Each successful call added a user, so both results are released; either may be null, which
    // ReleaseFace ignores.
    manager->ReleaseFace(found);
    manager->ReleaseFace(cached);
    EXPECT_LE(requests.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
  }
}

}  // namespace
