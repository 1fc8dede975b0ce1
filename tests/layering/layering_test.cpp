// Includes go one way: every product file belongs to a library and includes
// only its own and those below it (the order is kqtest::kLayers).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/layering/include_layers.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kqtest::kLayers;
using kqtest::LayerOf;
using kqtest::UpwardIncludes;

// Goes into the failure message of the whole-tree check, so that a reported include can be read
// against the order it breaks.
std::string LayerOrder() {
  std::string order;
  for (const kqtest::Layer& layer : kLayers) order += layer.name + ", ";
  order += "and above them";
  for (const std::string& above : kqtest::kAboveFolders) order += " " + above + "/";
  return order;
}

std::vector<std::string> UpwardIncludesOf(const std::string& path, const std::string& text) {
  std::istringstream stream(text);
  return UpwardIncludes(path, stream);
}

// Joined into one string, a failed comparison prints one fault to a line, and no faults give the
// empty string the check expects.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Layering, EveryProductFileIsInALayerAndIncludesNoLibraryAboveItsOwn) {
  // A root that holds few or no sources would yield no faults and pass the check below, so the
  // count is asserted first and stops the test.
  ASSERT_GT(kqtest::ProductSources(KQ_SOURCE_ROOT).size(), 1000u)
      << "the sources were not found under " << KQ_SOURCE_ROOT;
  EXPECT_EQ(Lines(kqtest::LayeringFaults(KQ_SOURCE_ROOT)), "")
      << "libraries, lowest first: " << LayerOrder();
}

// Each case's files written into a tree of their own, and what the check
// names there.
TEST(Layering, AFileOutsideTheLayersOrAnIncludeOfABenchmarkIsNamed) {
  // The named lines are compared whole and in order: by path as ProductSources sorts them, then by
  // line within a file.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // path, text
    std::vector<std::string> named;
  } kCases[] = {
      {"a header in a folder no layer lists",
       {{"pdf/pdf_util.h", ""}, {"pdf/core/x.cpp", "#include \"pdf/pdf_util.h\"\n"}},
       {"pdf/pdf_util.h: in no layer"}},
      {"a source in a folder beside the libraries",
       {{"util/strings.cc", "#include \"base/x.h\"\n"}},
       {"util/strings.cc: in no layer"}},
      {"a .hpp header outside the layers included from base/",
       {{"base/x.cpp", "#include \"helpers/x.hpp\"\n"}, {"helpers/x.hpp", ""}},
       {"helpers/x.hpp: in no layer"}},
      {"a .hpp header in base/ that includes a library above",
       {{"base/x.cpp", "#include \"base/x.hpp\"\n"},
        {"base/x.hpp", "#include \"codec/fax_decoder.h\"\n"}},
       {"base/x.hpp:1: includes codec/fax_decoder.h"}},
      {"a benchmark's header included from a product file",
       {{"bench/timer.h", ""},
        {"codec/x.cpp", "#include \"bench/timer.h\"\n#include \"../bench/timer.h\"\n"}},
       {"codec/x.cpp:1: includes bench/timer.h", "codec/x.cpp:2: includes ../bench/timer.h"}},
      {"the tests and the benchmarks including the product and each other",
       {{"bench/jbig2/x.cpp", "#include \"install/setup/x.h\"\n#include \"tests/support/x.h\"\n"},
        {"tests/x.cpp", "#include \"app/x.h\"\n"},
        {"tests/support/x.h", ""}},
       {}},
      {"a build tree's and a hidden folder's sources",
       {{"build-x/CMakeCache.txt", ""},
        {"build-x/gen/x.h", "#include \"app/x.h\"\n"},
        {".cache/x.h", ""}},
       {}},
  };
  // In the first case pdf/core/x.cpp is not named, although it includes the stray header: that
  // target ranks -1, which is not above 6. A file outside the layers is found through its own
  // path, not through those that include it.
  for (const auto& c : kCases) {
    kqtest::TempDir root;
    for (const auto& [path, text] : c.files) {
      // An ofstream does not create folders, so the parents are made first. An empty text still
      // leaves a file behind, which is enough for CMakeCache.txt to mark its folder as a build
      // tree.
      fs::create_directories(fs::path(root.Join(path)).parent_path());
      // The temporary stream closes at the end of this statement, so the text is on disk before
      // LayeringFaults opens the file.
      std::ofstream(root.Join(path)) << text;
    }
    EXPECT_EQ(kqtest::LayeringFaults(root.path()), c.named) << c.what;
  }
}

TEST(Layering, FilesAndIncludesBelongToTheLongestMatchingFolder) {
  // Taken from the table, while the library indexes below are literal and must be changed along
  // with the order of kLayers.
  const int above = static_cast<int>(kLayers.size());
  const struct {
    const char* path;
    int layer;
  } kCases[] = {
      {"platform/core/handle_table.h", 0},
      {"platform/machine/machine_root.h", 0},
      {"platform/user/window.h", 1},
      {"platform/kq-machine/main.cpp", 1},
      {"base/byte_order.h", 2},
      {"codec/jbig2/jbig2_bitmap.h", 5},
      {"pdf/core/pdf_object.h", 6},
      {"pdf/page/page.h", 7},
      {"install/setup/main.cpp", 9},
      {"tests/support/temp_dir.h", above},
      {"bench/jbig2/jbig2_pages.cpp", above},
      {"base/../codec/fax_decoder.h", 5},
      {"platform/core/./wait.h", 0},
      {"../codec/fax_decoder.h", -1},
      {"pdf/other.h", -1},
      {"basement/x.h", -1},
      {"platformer/x.h", -1},
      {"testsuite/x.h", -1},
      {"benchmarks/x.h", -1},
      {"gtest/gtest.h", -1},
  };
  // The paths are given as text and need not exist. "base/../codec/fax_decoder.h" is resolved
  // before it is matched and so ranks 5, while "../codec/fax_decoder.h" keeps its leading ".." and
  // ranks -1.
  for (const auto& c : kCases) EXPECT_EQ(LayerOf(c.path), c.layer) << c.path;
}

TEST(Layering, AnIncludeOfAHigherLibraryIsNamedWithFileAndLine) {
  const std::string text =
      "// base/crypto/x.h\n"
      "#include \"base/crypto/aes.h\"\n"
      "#include \"platform/core/last_error.h\"\n"
      "#include <vector>\n"
      "#  include \"codec/fax_decoder.h\"\n"
      "#include <pdf/page/page.h>\n";
  EXPECT_EQ(UpwardIncludesOf("base/crypto/x.h", text),
            (std::vector<std::string>{"base/crypto/x.h:5: includes codec/fax_decoder.h",
                                      "base/crypto/x.h:6: includes pdf/page/page.h"}));
}

TEST(Layering, AnIncludeRelativeToTheFileIsReadFromItsFolder) {
  const std::string text =
      "#include \"../codec/fax_decoder.h\"\n"
      "#include \"../../codec/jbig2/jbig2_bitmap.h\"\n"
      "#include \"./sha1.h\"\n"
      "#include \"../byte_order.h\"\n"
      "#include \"aes_tables.inc\"\n"
      "#include \"../../platform/core/wait.h\"\n";
  // From base/crypto/ the first line means base/codec/, still in base, and the second climbs out
  // to codec, 5 over 2. The last reaches platform/core, which ranks 0 and is allowed.
  EXPECT_EQ(
      UpwardIncludesOf("base/crypto/x.cpp", text),
      (std::vector<std::string>{"base/crypto/x.cpp:2: includes ../../codec/jbig2/jbig2_bitmap.h"}));
  // One folder higher the same text reads differently: the first line now reaches codec, and the
  // second climbs above the root, where it ranks -1 and is passed over.
  EXPECT_EQ(UpwardIncludesOf("base/x.cpp", text),
            (std::vector<std::string>{"base/x.cpp:1: includes ../codec/fax_decoder.h"}));
}

TEST(Layering, TheServicesMayNotReachTheMachineAboveThem) {
  const std::string text =
      "#include \"platform/files/windows_path.h\"\n"
      "#include \"platform/user/window.h\"\n"
      "#include \"../gdi/drawing.h\"\n";
  // "../gdi/drawing.h" becomes platform/gdi/drawing.h. No entry lists platform/gdi, so it falls to
  // "platform" at 1, above platform/core at 0.
  EXPECT_EQ(UpwardIncludesOf("platform/core/x.cpp", text),
            (std::vector<std::string>{"platform/core/x.cpp:2: includes platform/user/window.h",
                                      "platform/core/x.cpp:3: includes ../gdi/drawing.h"}));
  // platform/shell falls to "platform" as well, so the targets rank 0, 1 and 1 against its own 1.
  EXPECT_EQ(UpwardIncludesOf("platform/shell/x.cpp", text), std::vector<std::string>{});
}

TEST(Layering, NoProductFileIncludesATestHeader) {
  const std::string text =
      "#include \"tests/support/temp_dir.h\"\n"
      "#include <tests/support/mutation.h>\n"
      "#include \"../../tests/support/process_runner.h\"\n";
  // One path from near the top of the order, at 9, and one from its bottom, at 0; the tests rank
  // 10, above both. Each lies two folders deep, so that "../../tests/" leads to the tests from
  // either.
  for (const char* path : {"install/setup/x.cpp", "platform/core/x.cpp"}) {
    EXPECT_EQ(UpwardIncludesOf(path, text).size(), 3u) << path;
  }
}

TEST(Layering, ALibraryMayIncludeItselfAndEveryLibraryBelow) {
  const std::string text =
      "#include \"pdf/page/page.h\"\n"
      "#include \"pdf/core/pdf_object.h\"\n"
      "#include \"codec/jbig2/jbig2_bitmap.h\"\n"
      "#include \"jpeg2000/jp2/j2_header.h\"\n"
      "#include \"platform/core/last_error.h\"\n";
  // The targets rank 7, 6, 5, 3 and 0 against 7. The comparison is strict, so a library's include
  // of itself passes.
  EXPECT_EQ(UpwardIncludesOf("pdf/page/x.cpp", text), std::vector<std::string>{});
  // Seen from pdf/core at 6, the first line alone is upward, 7 over 6.
  EXPECT_EQ(UpwardIncludesOf("pdf/core/x.cpp", text),
            std::vector<std::string>{"pdf/core/x.cpp:1: includes pdf/page/page.h"});
}

}  // namespace
