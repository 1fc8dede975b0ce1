// Font programs for the font tests, written once per test process by
// font_fixtures.py (fontTools), and small helpers around them.
#pragma once

#include <cstdint>
#include <string>

namespace kqtest {

struct FontFixtures {
  std::string truetype_2048;  // 2048 units per em, "A" (glyph 1) advances 1229
  std::string cff_1000;       // bare CFF, 1000 units per em, "A" (glyph 1) advances 600
  std::string collection_2;   // TrueType collections of 2 and 17 faces
  std::string collection_17;
};

// Empty strings (and a test failure) when the fixture script fails.
const FontFixtures& SharedFontFixtures();

// A copy in a block from MemAlloc, as the font manager takes its data.
uint8_t* CopyToLibraryMemory(const std::string& bytes);

// The offset of face `index` as a collection's header lists it.
uint32_t CollectionFaceOffset(const std::string& collection, uint32_t index);

// Makes the process-wide graphics module (and so its font manager) once.
void EnsureGraphicsModule();

}  // namespace kqtest
