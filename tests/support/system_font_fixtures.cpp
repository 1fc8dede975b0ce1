/*
 * Prepares a folder of small font files and reads facts about font files, both through Python
 * scripts. SystemFontFixtureFolder passes WriteFixtures to MadeOnce as the step that fills the
 * folder, while FontFacts works on whatever path it is given. A script that fails is reported as a
 * test failure along with its error output.
 */
#include "tests/support/system_font_fixtures.h"

#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/made_once.h"
#include "tests/support/process_runner.h"

namespace kqtest {
namespace {

// One 8 x 8 glyph "a".
constexpr char kBitmapFont[] =
    "STARTFONT 2.1\n"
    "FONT -kovra-bitmap-medium-r-normal--8-80-75-75-c-80-iso8859-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 8 8 0 0\n"
    "STARTPROPERTIES 3\n"
    "FAMILY_NAME \"Kovra Bitmap\"\n"
    "FONT_ASCENT 8\n"
    "FONT_DESCENT 0\n"
    "ENDPROPERTIES\n"
    "CHARS 1\n"
    "STARTCHAR a\n"
    "ENCODING 97\n"
    "SWIDTH 500 0\n"
    "DWIDTH 8 0\n"
    "BBX 8 8 0 0\n"
    "BITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\n"
    "ENDCHAR\n"
    "ENDFONT\n";

bool WriteFixtures(const std::string& folder) {
  // The script runs first, so when it fails neither of the two files below is written.
  const ProcessResult result =
      RunProgram("/usr/bin/python3", {KQ_SYSTEM_FONT_FIXTURE_SCRIPT, folder});
  if (!result.ExitedWith(0)) {
    ADD_FAILURE() << "system_font_fixtures.py failed: " << result.err;
    return false;
  }
  WriteFileBytes(folder + "/bitmap.bdf", kBitmapFont);
  WriteFileBytes(folder + "/sans.pfb", ReadFileBytes(KQ_BUILTIN_SANS_PROGRAM));
  return true;
}

}  // namespace

const std::string& SystemFontFixtureFolder() {
  // Initialised by the first call, even with several threads; later calls return the same string.
  static const std::string written =
      MadeOnce("system-fonts",
               ScriptRecipe(KQ_SYSTEM_FONT_FIXTURE_SCRIPT) + ScriptRecipe(KQ_BUILTIN_SANS_PROGRAM),
               WriteFixtures);
  return written;
}

nlohmann::json FontFacts(const std::string& path) {
  const ProcessResult result = RunProgram("/usr/bin/python3", {KQ_FONT_FACTS_SCRIPT, path});
  if (!result.ExitedWith(0)) {
    ADD_FAILURE() << "font_facts.py failed on " << path << ": " << result.err;
    // Becomes a JSON null, which a caller can tell from a result with is_null().
    return nullptr;
  }
  // Output that is not valid JSON throws here instead of giving null.
  return nlohmann::json::parse(result.out);
}

}  // namespace kqtest
