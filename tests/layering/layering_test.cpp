// Includes go one way: every product file includes only its own library and
// those below it (the order is kqtest::kLayers).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/layering/include_layers.h"

namespace {

namespace fs = std::filesystem;
using kqtest::kLayers;
using kqtest::LayerOf;
using kqtest::UpwardIncludes;

bool IsSource(const fs::path& file) {
  static const char* const kExtensions[] = {".h", ".cpp", ".c", ".inc"};
  return std::find(std::begin(kExtensions), std::end(kExtensions),
                   file.extension().string()) != std::end(kExtensions);
}

// Every product source below the repository root, relative and sorted.
std::vector<std::string> ProductSources() {
  const fs::path root = KQ_SOURCE_ROOT;
  std::vector<std::string> sources;
  for (const kqtest::Layer& layer : kLayers) {
    for (const std::string& folder : layer.folders) {
      for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        if (entry.is_regular_file() && IsSource(entry.path())) {
          sources.push_back(entry.path().lexically_relative(root).generic_string());
        }
      }
    }
  }
  // A folder inside another's is listed with both.
  std::sort(sources.begin(), sources.end());
  sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
  return sources;
}

std::string LayerOrder() {
  std::string order;
  for (const kqtest::Layer& layer : kLayers) order += layer.name + ", ";
  return order + "and above them " + kqtest::kTestsFolder + "/";
}

std::vector<std::string> UpwardIncludesOf(const std::string& path, const std::string& text) {
  std::istringstream stream(text);
  return UpwardIncludes(path, stream);
}

TEST(Layering, NoProductFileIncludesALibraryAboveItsOwn) {
  const std::vector<std::string> sources = ProductSources();
  ASSERT_GT(sources.size(), 1000u) << "the sources were not found under " << KQ_SOURCE_ROOT;
  std::string upward;
  for (const std::string& source : sources) {
    std::ifstream file(fs::path(KQ_SOURCE_ROOT) / source);
    ASSERT_TRUE(file) << source;
    for (const std::string& line : UpwardIncludes(source, file)) upward += line + "\n";
  }
  EXPECT_EQ(upward, "") << "libraries, lowest first: " << LayerOrder();
}

TEST(Layering, FilesAndIncludesBelongToTheLongestMatchingFolder) {
  const int tests = static_cast<int>(kLayers.size());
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
      {"tests/support/temp_dir.h", tests},
      {"base/../codec/fax_decoder.h", 5},
      {"platform/core/./wait.h", 0},
      {"../codec/fax_decoder.h", -1},
      {"pdf/other.h", -1},
      {"basement/x.h", -1},
      {"platformer/x.h", -1},
      {"testsuite/x.h", -1},
      {"gtest/gtest.h", -1},
  };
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
  EXPECT_EQ(
      UpwardIncludesOf("base/crypto/x.cpp", text),
      (std::vector<std::string>{"base/crypto/x.cpp:2: includes ../../codec/jbig2/jbig2_bitmap.h"}));
  EXPECT_EQ(UpwardIncludesOf("base/x.cpp", text),
            (std::vector<std::string>{"base/x.cpp:1: includes ../codec/fax_decoder.h"}));
}

TEST(Layering, TheServicesMayNotReachTheMachineAboveThem) {
  const std::string text =
      "#include \"platform/files/windows_path.h\"\n"
      "#include \"platform/user/window.h\"\n"
      "#include \"../gdi/drawing.h\"\n";
  EXPECT_EQ(UpwardIncludesOf("platform/core/x.cpp", text),
            (std::vector<std::string>{"platform/core/x.cpp:2: includes platform/user/window.h",
                                      "platform/core/x.cpp:3: includes ../gdi/drawing.h"}));
  EXPECT_EQ(UpwardIncludesOf("platform/shell/x.cpp", text), std::vector<std::string>{});
}

TEST(Layering, NoProductFileIncludesATestHeader) {
  const std::string text =
      "#include \"tests/support/temp_dir.h\"\n"
      "#include <tests/support/mutation.h>\n"
      "#include \"../../tests/support/process_runner.h\"\n";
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
  EXPECT_EQ(UpwardIncludesOf("pdf/page/x.cpp", text), std::vector<std::string>{});
  EXPECT_EQ(UpwardIncludesOf("pdf/core/x.cpp", text),
            std::vector<std::string>{"pdf/core/x.cpp:1: includes pdf/page/page.h"});
}

}  // namespace
