// Installed-font stand-ins for the tests of GDI's fonts and of font
// substitution: tiny faces written by system_font_fixtures.py (fontTools),
// a BDF bitmap font and the engine's own Type 1 sans, in one folder that a
// test names in the `font-folders` setting. fontTools' own reading of a
// font file serves as the oracle.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/own_machine_root.h"

namespace kqtest {

// Written once per test process; empty (and a test failure) when the script fails.
const std::string& SystemFontFixtureFolder();

// What font_facts.py (fontTools) reads of a font file: "size", "collection",
// and "faces" with "offset", "family", "code_pages" and "tables" ({tag:
// [offset, length]}). Null, with a test failure, when the script fails.
nlohmann::json FontFacts(const std::string& path);

}  // namespace kqtest

// A test whose machine has only the fonts of one folder.
class SystemFontTest : public OwnMachineRootTest {
 protected:
  void UseFonts(const std::string& folder, int ansi_code_page = 65001) {
    WriteSettings("font-folders = " + folder + "\nansi-code-page = " +
                  std::to_string(ansi_code_page) + "\n");
  }
  void UseFixtureFonts(int ansi_code_page = 65001) {
    UseFonts(kqtest::SystemFontFixtureFolder(), ansi_code_page);
  }
};
