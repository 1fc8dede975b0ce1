/*
 * Writes documents into memory and lets outside programs make, rewrite, check and render PDF files
 * for the writer tests. The functions that start a program themselves go through RunTool, which
 * reports a failed start as a test failure and leaves the exit status to its caller. Files made on
 * the way live in a temporary folder local to the call, so they are read into strings before it
 * returns. For comparison, qpdf's JSON is stripped of what a rewrite may change.
 */
#include "tests/pdf/core/writer_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "pdf/core/pdf_creator.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/qpdf_objects.h"
#include "tests/support/temp_dir.h"

using nlohmann::json;

namespace writertest {
namespace {

// "12 3 R" as qpdf writes a reference or an object key, with the
// generation read as 0.
std::string WithGenerationZero(const std::string& text) {
  // Takes both "12 3 R" and "obj:12 3 R" to "12 0 R", so a key and a reference to it come out
  // alike. The whole text has to match, which leaves longer strings that merely contain a
  // reference untouched.
  static const std::regex kReference(R"(^(obj:)?(\d+) \d+ R$)");
  std::smatch match;
  if (!std::regex_match(text, match, kReference)) return text;
  return match[2].str() + " 0 R";
}

json Normalised(const json& value) {
  if (value.is_string()) return WithGenerationZero(value.get<std::string>());
  if (value.is_array()) {
    json result = json::array();
    for (const json& element : value) result.push_back(Normalised(element));
    return result;
  }
  if (value.is_object()) {
    json result = json::object();
    for (const auto& [key, member] : value.items()) {
      if (key == "/Producer") continue;
      result[key] = Normalised(member);
    }
    return result;
  }
  return value;
}

}  // namespace

bool MemoryFileWrite::WriteBlock(const void* data, uint32_t size) {
  const std::string_view block(static_cast<const char*>(data), size);
  // Once a block has failed, fail_when_ is not asked again and nothing more is appended, so the
  // output ends with the last good block.
  if (failed_ || (fail_when_ && fail_when_(block))) {
    failed_ = true;
    return false;
  }
  out_->append(block);
  return true;
}

WriteResult WriteToMemory(PdfDocument* document, uint32_t flags, bool reserialize,
                          const std::string& prefix) {
  WriteResult result;
  result.bytes = prefix;
  PdfCreator creator(document);
  creator.SetReserialize(reserialize);
  // The sink appends behind the prefix already in result.bytes. It is made with new because its
  // Release deletes it.
  result.written = creator.CreateOnFile(new MemoryFileWrite(&result.bytes), flags);
  return result;
}

ToolRun RunTool(const std::string& name, const std::vector<std::string>& arguments) {
  const std::string program = kqtest::FindOnPath(name);
  EXPECT_FALSE(program.empty()) << name << " is not installed (./test.sh installs it)";
  kqtest::ProcessOptions options;
  const kqtest::ProcessResult result = kqtest::RunProgram(program, arguments, options);
  // These are expectations, not assertions, so the caller still gets a result and can print the
  // program's error output.
  EXPECT_TRUE(result.started && !result.timed_out && result.signal == 0) << name;
  return {result.exit_status, result.out, result.err};
}

std::string GhostscriptPdf(const std::string& postscript) {
  kqtest::TempDir folder;
  const std::string path = folder.Join("gs.pdf");
  const ToolRun run = RunTool("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-o", path,
                                     "-sDEVICE=pdfwrite", "-c", postscript});
  EXPECT_EQ(run.status, 0) << run.err;
  return kqtest::ReadFileBytes(path);
}

std::string QpdfRewrite(const std::string& bytes, const std::vector<std::string>& options) {
  kqtest::TempDir folder;
  kqtest::WriteFileBytes(folder.Join("in.pdf"), bytes);
  std::vector<std::string> arguments = options;
  arguments.push_back(folder.Join("in.pdf"));
  arguments.push_back(folder.Join("out.pdf"));
  const ToolRun run = RunTool("qpdf", arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  return kqtest::ReadFileBytes(folder.Join("out.pdf"));
}

void ExpectQpdfAcceptsAsIs(const std::string& path) {
  const ToolRun run = RunTool("qpdf", {"--check", path});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // A clean exit status is not enough: a mention of reconstruction in either output stream also
  // fails the check.
  EXPECT_EQ((run.out + run.err).find("reconstruct"), std::string::npos) << run.out << run.err;
}

void ExpectEveryObjectUncompressed(const std::string& path) {
  const ToolRun run = RunTool("qpdf", {"--show-xref", path});
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  int listed = 0;
  for (std::string line; std::getline(lines, line); ++listed) {
    EXPECT_NE(line.find(": uncompressed; offset = "), std::string::npos) << line;
  }
  // Without this an empty listing would pass, as the loop would have checked nothing.
  EXPECT_GT(listed, 0);
}

std::vector<std::string> RenderPages(const std::string& path) {
  kqtest::TempDir folder;
  const ToolRun run = RunTool("pdftoppm", {"-r", "30", path, folder.Join("page")});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().string());
  }
  // page-1.ppm, or page-01.ppm and so on: one width per run.
  std::sort(names.begin(), names.end());
  std::vector<std::string> pages;
  for (const std::string& name : names) pages.push_back(kqtest::ReadFileBytes(name));
  return pages;
}

std::map<uint32_t, json> ComparableObjects(const std::string& path) {
  return kqtest::QpdfObjects(path, {}, [](const json& object, const json&) {
    json comparable = Normalised(object);
    if (comparable.contains("stream")) {
      // A reference, so that the erasures reach the copy that is returned.
      json& dict = comparable["stream"]["dict"];
      for (const char* written_anew : {"/Length", "/Filter", "/DecodeParms"}) {
        dict.erase(written_anew);
      }
    }
    return comparable;
  });
}

}  // namespace writertest
