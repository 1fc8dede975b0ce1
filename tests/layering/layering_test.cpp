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
  for (const std::string& layer : kLayers) {
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      if (entry.is_regular_file() && IsSource(entry.path())) {
        sources.push_back(entry.path().lexically_relative(root).generic_string());
      }
    }
  }
  std::sort(sources.begin(), sources.end());
  return sources;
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
  EXPECT_EQ(upward, "") << "libraries, lowest first: platform base jpeg2000 graphics codec "
                           "pdf/core pdf/page app install";
}

TEST(Layering, FilesAndIncludesBelongToTheLongestMatchingFolder) {
  EXPECT_EQ(LayerOf("platform/core/handle_table.h"), 0);
  EXPECT_EQ(LayerOf("codec/jbig2/jbig2_bitmap.h"), 4);
  EXPECT_EQ(LayerOf("pdf/core/pdf_object.h"), 5);
  EXPECT_EQ(LayerOf("pdf/page/page.h"), 6);
  EXPECT_EQ(LayerOf("install/setup/main.cpp"), 8);
  EXPECT_EQ(LayerOf("pdf/other.h"), -1);
  EXPECT_EQ(LayerOf("basement/x.h"), -1);
  EXPECT_EQ(LayerOf("gtest/gtest.h"), -1);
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
