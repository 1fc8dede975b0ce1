/*
 * Runs a Python script that writes four font files, and reads them into strings that all tests of
 * the process share. The other helpers prepare what the font manager needs: a block of library
 * memory it can take over, a face's offset and the module itself.
 */
#include "tests/graphics/font_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/memory_manager.h"
#include "graphics/graphics_module.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/made_once.h"
#include "tests/support/process_runner.h"

namespace kqtest {
namespace {

bool WriteFiles(const std::string& folder) {
  const ProcessResult result = RunProgram("/usr/bin/python3", {KQ_FONT_FIXTURE_SCRIPT, folder});
  if (!result.ExitedWith(0)) ADD_FAILURE() << "font_fixtures.py failed: " << result.err;
  return result.ExitedWith(0);
}

FontFixtures ReadFixtures() {
  const std::string folder =
      MadeOnce("font-fixtures", ScriptRecipe(KQ_FONT_FIXTURE_SCRIPT), WriteFiles);
  if (folder.empty()) return {};
  return {ReadFileBytes(folder + "/square-2048.ttf"), ReadFileBytes(folder + "/square-1000.cff"),
          ReadFileBytes(folder + "/faces-2.ttc"), ReadFileBytes(folder + "/faces-17.ttc")};
}

}  // namespace

const FontFixtures& SharedFontFixtures() {
  static const FontFixtures fixtures = ReadFixtures();
  // The strings are never changed or moved, so tests may keep pointers into them.
  return fixtures;
}

uint8_t* CopyToLibraryMemory(const std::string& bytes) {
  // Asks for at least one byte, so null means a failed allocation and never an empty input.
  auto* copy = static_cast<uint8_t*>(MemAlloc(bytes.size() ? bytes.size() : 1));
  if (copy && !bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  return copy;
}

uint32_t CollectionFaceOffset(const std::string& collection, uint32_t index) {
  // Offsets follow a 12-byte header, four big-endian bytes each: face 1 is at 16.
  const size_t at = 12 + 4 * size_t{index};
  if (collection.size() < at + 4) {
    ADD_FAILURE() << "collection header lists no face " << index;
    return 0;
  }
  uint32_t offset = 0;
  for (size_t i = 0; i < 4; ++i) offset = offset << 8 | static_cast<uint8_t>(collection[at + i]);
  return offset;
}

void EnsureGraphicsModule() {
  GraphicsModule::Create();
  ASSERT_NE(GraphicsModule::Get(), nullptr);
  ASSERT_NE(GraphicsModule::Get()->GetFontManager(), nullptr);
}

}  // namespace kqtest
