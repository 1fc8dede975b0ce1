/*
 * Takes documents out to files and turns the reports of outside tools into values a test can
 * compare. Writing goes through memory first; rendering and listing each run a tool on the path
 * and parse its output. A failing tool is recorded as a test failure, but the functions still
 * return what they could read. The balance check needs no tool and works on content text alone.
 */
#include "tests/pdf/page/oracle_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/pdf/core/writer_test_support.h"
#include "tests/support/temp_dir.h"

namespace pagetest {

void WriteDocument(PdfDocument* document, const std::string& path) {
  const writertest::WriteResult result = writertest::WriteToMemory(document);
  // This ends only this function; the caller carries on.
  ASSERT_TRUE(result.written);
  std::ofstream(path, std::ios::binary) << result.bytes;
}

Rendered Render(const std::string& path, int dpi) {
  kqtest::TempDir folder;
  const std::string prefix = folder.Join("page");
  // With -singlefile the output is named prefix.ppm, without a page number.
  const writertest::ToolRun run = writertest::RunTool(
      "pdftoppm", {"-r", std::to_string(dpi), "-aaVector", "no", "-singlefile", path, prefix});
  EXPECT_EQ(run.status, 0) << run.err;
  std::ifstream file(prefix + ".ppm", std::ios::binary);
  std::string magic;
  int max = 0;
  Rendered rendered;
  file >> magic >> rendered.width >> rendered.height >> max;
  // One whitespace byte separates the header from the binary pixels; left in place, it would shift
  // every colour.
  file.get();
  rendered.rgb.resize(static_cast<size_t>(rendered.width) * rendered.height * 3);
  file.read(&rendered.rgb[0], static_cast<std::streamsize>(rendered.rgb.size()));
  EXPECT_EQ(magic, "P6");
  return rendered;
}

std::vector<std::vector<std::string>> ListImages(const std::string& path) {
  const writertest::ToolRun run = writertest::RunTool("pdfimages", {"-list", path});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(run.out);
  std::string line;
  // The column names and the dashed line below them.
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
  }
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// Tokens are split at whitespace only, so a lone q inside a string counts too.
bool SaveLevelsBalance(const std::string& content) {
  std::istringstream tokens(content);
  int depth = 0;
  for (std::string token; tokens >> token;) {
    if (token == "q") ++depth;
    // "q Q Q" fails here at depth -1, and so does "Q q", whose total would be zero.
    if (token == "Q" && --depth < 0) return false;
  }
  return depth == 0;
}

}  // namespace pagetest
