// `kq-machine fonts` on a folder of fixture fonts and on the machine's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process_runner.h"
#include "tests/support/system_font_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// The tests set the font folders of a machine root, run the font listing as a separate process and
// check its tab-separated lines. The first test compares a fixed folder of fixture fonts with
// exact text, both by family and by file. The second lists the fonts of the machine it runs on,
// whose names can't be known beforehand, and so asks fontconfig's fc-query about each listed file.
class KqMachineFonts : public testing::Test {
 protected:
  // Every call runs init first, on the same root within a test, so a second call needs init to
  // succeed on a root that already exists.
  kqtest::ProcessResult Fonts(const std::string& folders, bool files) {
    const std::string root = folder_.Join("machine");
    const kqtest::ProcessResult init =
        kqtest::RunKqMachine(root, {"init", "font-folders=" + folders});
    // An EXPECT, since gtest's ASSERT macros can't be used in a function that returns a value; the
    // listing runs even if init failed.
    EXPECT_TRUE(init.ExitedWith(0)) << init.err;
    return kqtest::RunKqMachine(root, files ? std::vector<std::string>{"fonts", "--files"}
                                            : std::vector<std::string>{"fonts"});
  }

 private:
  kqtest::TempDir folder_;
};

// An empty field between two tabs is kept as an empty string, but one after a trailing tab is
// dropped, so "a\t\tb" gives three fields and "a\t" gives one.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) fields.push_back(field);
  return fields;
}

TEST_F(KqMachineFonts, ListsTheFixtureFamiliesAsTheEnumerationReportsThem) {
  const std::string folder = kqtest::SystemFontFixtureFolder();
  const kqtest::ProcessResult families = Fonts(folder, false);
  ASSERT_TRUE(families.ExitedWith(0)) << families.err;
  // The whole text is compared, so the order counts too. Names with "@" come first, and a family
  // has a line for each value of its second column, not always in rising order: Times New Roman
  // has 0, 238, 204.
  EXPECT_EQ(families.out,
            "@FangSong_GB2312\t134\tTrueType\n"
            "@Gulim\t0\tTrueType\n"
            "@Gulim\t129\tTrueType\n"
            "@KaiTi_GB2312\t134\tTrueType\n"
            "@MS PGothic\t0\tTrueType\n"
            "@MS PGothic\t128\tTrueType\n"
            "@MS PMincho\t0\tTrueType\n"
            "@MS PMincho\t128\tTrueType\n"
            "@Shiken Mincho\t128\tTrueType\n"
            "@SimHei\t0\tTrueType\n"
            "@SimHei\t134\tTrueType\n"
            "@SimSun\t0\tTrueType\n"
            "@SimSun\t134\tTrueType\n"
            "FangSong_GB2312\t134\tTrueType\n"
            "Gulim\t0\tTrueType\n"
            "Gulim\t129\tTrueType\n"
            "KaiTi_GB2312\t134\tTrueType\n"
            "Kovra Bitmap\t0\traster\n"
            "Kovra Cff Sans\t0\tdevice\n"
            "Kovra Pair Sans\t0\tTrueType\n"
            "Kovra Pair Serif\t0\tTrueType\n"
            "Kovra Pi\t2\tTrueType\n"
            "Kovra Sans\t0\tdevice\n"
            "MS PGothic\t0\tTrueType\n"
            "MS PGothic\t128\tTrueType\n"
            "MS PMincho\t0\tTrueType\n"
            "MS PMincho\t128\tTrueType\n"
            "Shiken Mincho\t128\tTrueType\n"
            "SimHei\t0\tTrueType\n"
            "SimHei\t134\tTrueType\n"
            "SimSun\t0\tTrueType\n"
            "SimSun\t134\tTrueType\n"
            "Times New Roman\t0\tTrueType\n"
            "Times New Roman\t238\tTrueType\n"
            "Times New Roman\t204\tTrueType\n");

  const kqtest::ProcessResult faces = Fonts(folder, true);
  ASSERT_TRUE(faces.ExitedWith(0)) << faces.err;
  // With --files those values share one field, as in "0,238,204", and the file comes last. The two
  // faces of pair.ttc are told apart by the number after "#". Only these lines are looked for;
  // others may stand around them.
  for (const char* line : {"Kovra Pair Serif\t400\t0\t0\tTrueType\t%s/pair.ttc#0\n",
                           "Kovra Pair Sans\t400\t0\t0\tTrueType\t%s/pair.ttc#1\n",
                           "Times New Roman\t700\t0\t0,238,204\tTrueType\t%s/timesbd.ttf\n",
                           "Kovra Bitmap\t400\t0\t0\traster\t%s/bitmap.bdf\n"}) {
    std::string expected(line);
    // The folder is known only at run time, so it takes the place of the two characters "%s".
    expected.replace(expected.find("%s"), 2, folder);
    EXPECT_NE(faces.out.find(expected), std::string::npos) << expected;
  }
}

TEST_F(KqMachineFonts, EveryFamilyOnTheMachineIsOneFontconfigGives) {
  const kqtest::ProcessResult faces = Fonts("", true);
  ASSERT_TRUE(faces.ExitedWith(0)) << faces.err;
  std::istringstream lines(faces.out);
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    const std::vector<std::string> fields = Fields(line);
    // Must be fatal, because fields[5] is read next.
    ASSERT_EQ(fields.size(), 6u) << line;
    std::string file = fields[5];
    std::string index = "0";
    // "pair.ttc#1" is split into the file "pair.ttc" and the index "1"; without "#" the index
    // stays "0". The index is copied out before resize cuts it off.
    if (const size_t hash = file.rfind('#'); hash != std::string::npos) {
      index = file.substr(hash + 1);
      file.resize(hash);
    }
    const kqtest::ProcessResult query =
        kqtest::RunProgram("/usr/bin/fc-query", {"-i", index, "-f", "%{family}", file});
    ASSERT_TRUE(query.ExitedWith(0)) << "fc-query is needed: " << query.err;
    // fc-query may give several names for one face, separated by commas; the listed family has to
    // equal one of them in full.
    const std::vector<std::string> families = [&] {
      std::vector<std::string> parts;
      std::istringstream stream(query.out);
      std::string part;
      while (std::getline(stream, part, ',')) parts.push_back(part);
      return parts;
    }();
    EXPECT_NE(std::find(families.begin(), families.end(), fields[0]), families.end())
        << line << " / " << query.out;
    ++checked;
  }
  // Without this an empty listing would pass with nothing checked.
  EXPECT_GT(checked, 0);
}

}  // namespace
