// Files that other programs wrote, updated or damaged, re-saved through the
// PDF route: the copy reads in qpdf without reconstruction, holds every
// object its source holds (references resolved, so an object lost to a
// wrong generation or a misplaced entry shows), and renders and reads as
// its source does.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "app/routes.h"
#include "tests/app/app_machine.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/other_writer_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

using nlohmann::json;

namespace {

kqtest::ProcessResult RunOracle(const std::string& name, const std::vector<std::string>& arguments) {
  const std::string program = kqtest::FindOnPath(name);
  if (program.empty()) {
    ADD_FAILURE() << name << " is not installed (./test.sh installs it)";
    return {};
  }
  kqtest::ProcessOptions options;
  options.timeout = std::chrono::seconds(60);
  return kqtest::RunProgram(program, arguments, options);
}

// A value with every reference replaced by what it names: "N R" for an
// object the file holds, null for one it does not (whatever generation the
// reference says).
json Resolved(const json& value, const json& objects) {
  static const std::regex kReference(R"(^(\d+) (\d+) R$)");
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    std::smatch match;
    if (!std::regex_match(text, match, kReference)) return value;
    const std::string key = "obj:" + text;
    const bool held = objects.contains(key) && !objects[key].is_null() &&
                      !(objects[key].contains("value") && objects[key]["value"].is_null());
    return held ? json(match[1].str() + " R") : json(nullptr);
  }
  if (value.is_array()) {
    json result = json::array();
    for (const json& element : value) result.push_back(Resolved(element, objects));
    return result;
  }
  if (value.is_object()) {
    json result = json::object();
    for (const auto& [key, member] : value.items()) {
      // Written anew by every full write.
      if (key == "/Producer" || key == "/Length" || key == "/Filter" || key == "/DecodeParms") {
        continue;
      }
      result[key] = Resolved(member, objects);
    }
    return result;
  }
  return value;
}

bool IsDroppedStream(const json& object) {
  if (!object.contains("stream")) return false;
  const json& dict = object["stream"]["dict"];
  return dict.contains("/Type") && (dict["/Type"] == "/ObjStm" || dict["/Type"] == "/XRef");
}

// Every object qpdf reads from the file, by number, streams decoded; the
// object and cross-reference streams a full write leaves out are left out.
// A source may need qpdf's reconstruction (status 3).
std::map<uint32_t, json> ResolvedObjects(const std::string& path,
                                         const std::vector<std::string>& password = {}) {
  std::vector<std::string> arguments = password;
  arguments.insert(arguments.end(), {"--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                                     "--decode-level=generalized", path});
  const kqtest::ProcessResult run = RunOracle("qpdf", arguments);
  EXPECT_TRUE(run.ExitedWith(0) || run.ExitedWith(3)) << run.err;
  std::map<uint32_t, json> resolved;
  const json document = json::parse(run.out, nullptr, false);
  if (!document.is_object() || !document.contains("qpdf")) {
    ADD_FAILURE() << "no JSON from qpdf for " << path;
    return resolved;
  }
  const json& objects = document["qpdf"][1];
  static const std::regex kObjectKey(R"(^obj:(\d+) \d+ R$)");
  for (const auto& [key, object] : objects.items()) {
    std::smatch match;
    if (!std::regex_match(key, match, kObjectKey) || IsDroppedStream(object)) continue;
    resolved[static_cast<uint32_t>(std::stoul(match[1].str()))] = Resolved(object, objects);
  }
  return resolved;
}

void ExpectSameObjects(const std::string& source, const std::string& copy) {
  const auto source_objects = ResolvedObjects(source);
  const auto copy_objects = ResolvedObjects(copy);
  EXPECT_FALSE(source_objects.empty());
  for (const auto& [objnum, object] : source_objects) {
    const auto written = copy_objects.find(objnum);
    if (written == copy_objects.end()) {
      ADD_FAILURE() << "object " << objnum << " is missing";
    } else {
      EXPECT_EQ(written->second, object) << "object " << objnum;
    }
  }
}

void ExpectQpdfAcceptsAsIs(const std::string& path) {
  const kqtest::ProcessResult check = RunOracle("qpdf", {"--check", path});
  EXPECT_TRUE(check.ExitedWith(0)) << check.out << check.err;
  EXPECT_EQ((check.out + check.err).find("reconstruct"), std::string::npos) << check.out;
}

std::string Render(const std::string& path) {
  const kqtest::ProcessResult run = RunOracle("pdftoppm", {"-r", "30", path});
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  return run.out;
}

std::string Text(const std::string& path) {
  return RunOracle("pdftotext", {"-l", "1", path, "-"}).out;
}

class PdfResaveOtherWriters : public apptest::LibraryMachineTest {
 protected:
  kqtest::TempDir folder_;
};

TEST_F(PdfResaveOtherWriters, CopiesHoldEveryObjectOfTheirSource) {
  for (const kqtest::OtherWriterFixture& fixture : kqtest::OtherWriterFixtures()) {
    SCOPED_TRACE(fixture.name);
    const std::string source = folder_.Join("source.pdf");
    const std::string copy = folder_.Join("copy.pdf");
    kqtest::WriteFileBytes(source, fixture.bytes);
    const int result =
        ResavePdfWithProducer(apptest::Wide(source).c_str(), apptest::Wide(copy).c_str());
    EXPECT_EQ(result, 0);
    if (result != 0) continue;
    ExpectQpdfAcceptsAsIs(copy);
    // Other readers give up on a file cut short: the copy matches it as it
    // was before the cut.
    const std::string reference = folder_.Join("reference.pdf");
    kqtest::WriteFileBytes(reference, fixture.intact.empty() ? fixture.bytes : fixture.intact);
    ExpectSameObjects(reference, copy);
    EXPECT_TRUE(Render(reference) == Render(copy)) << "the copy renders otherwise";
    EXPECT_NE(Text(copy).find(fixture.page_text), std::string::npos) << Text(copy);
  }
}

// Objects stored under generation 2 are written as generation 0 and
// encrypted again with that generation's key: qpdf reads their strings and
// streams in the clear.
TEST_F(PdfResaveOtherWriters, EncryptedGenerationTwoObjectsDecryptInTheCopy) {
  for (const char* method : {"rc4", "aes"}) {
    SCOPED_TRACE(method);
    const std::string source = folder_.Join("source.pdf");
    const std::string copy = folder_.Join("copy.pdf");
    kqtest::WriteFileBytes(source, kqtest::EncryptedOtherWriterFile(method, "generations"));
    ASSERT_EQ(
        ResavePdfWithProducer(apptest::Wide(source).c_str(), apptest::Wide(copy).c_str()), 0);
    const struct {
      const char* object;
      const char* shows;
    } objects[] = {
        {"--show-object=6", "/Contents (A square note)"},
        {"--show-object=8", "/Title (Generation two)"},
        {"--show-object=4", "(Generation two) Tj"},
    };
    for (const auto& o : objects) {
      const kqtest::ProcessResult shown =
          RunOracle("qpdf", {o.object, "--filtered-stream-data", copy});
      EXPECT_NE(shown.out.find(o.shows), std::string::npos) << o.object << ": " << shown.out;
    }
  }
}

}  // namespace
