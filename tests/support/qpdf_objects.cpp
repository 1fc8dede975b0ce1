/*
 * Has qpdf dump a PDF as JSON and maps its objects by number, so that two files can be compared
 * object by object. QpdfObjects runs the tool and passes each kept object through a view;
 * ResolvedObjects uses Resolved as that view to level out differences of writing, and
 * ExpectSameObjects compares two such maps. Output that isn't usable JSON is recorded as a test
 * failure and gives an empty map.
 */
#include "tests/support/qpdf_objects.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/encrypted_pdf_fixtures.h"

using nlohmann::json;

namespace kqtest {
namespace {

// A reference loses its generation ("12 3 R" becomes "12 R"), or becomes null when its target is
// absent or null, as PDF reads it. References are not followed, so cycles cannot recurse. Text
// strings carry a "u:" or "b:" prefix in this JSON and cannot match the pattern.
json Resolved(const json& value, const json& objects) {
  static const std::regex kReference(R"(^(\d+) (\d+) R$)");
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    std::smatch match;
    if (!std::regex_match(text, match, kReference)) return value;
    const std::string key = "obj:" + text;
    // The key keeps the generation, so "12 1 R" does not find "obj:12 0 R". Streams have no
    // "value" member and count as held.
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
      // Skipped at every depth, since these entries vary with the writing program or the stream's
      // encoding.
      if (key == "/Producer" || key == "/Length" || key == "/Filter" || key == "/DecodeParms") {
        continue;
      }
      result[key] = Resolved(member, objects);
    }
    return result;
  }
  return value;
}

}  // namespace

bool IsDroppedStream(const json& object) {
  if (!object.contains("stream")) return false;
  const json& dict = object["stream"]["dict"];
  return dict.contains("/Type") && (dict["/Type"] == "/ObjStm" || dict["/Type"] == "/XRef");
}

std::map<uint32_t, json> QpdfObjects(const std::string& path,
                                     const std::vector<std::string>& arguments,
                                     const QpdfObjectView& view) {
  std::vector<std::string> all = arguments;
  all.insert(all.end(), {"--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                         "--decode-level=generalized", path});
  const QpdfRun run = RunQpdf(all);
  // qpdf exits with 3 when it succeeded with warnings.
  EXPECT_TRUE(run.status == 0 || run.status == 3) << run.err;
  std::map<uint32_t, json> viewed;
  // Without exceptions, bad JSON gives a discarded value, which fails the is_object test.
  const json document = json::parse(run.out, nullptr, false);
  if (!document.is_object() || !document.contains("qpdf")) {
    ADD_FAILURE() << "no JSON from qpdf for " << path;
    return viewed;
  }
  // Element 0 describes the dump and element 1 holds the objects. Its "trailer" key does not match
  // the pattern and is left out.
  const json& objects = document["qpdf"][1];
  static const std::regex kObjectKey(R"(^obj:(\d+) \d+ R$)");
  for (const auto& [key, object] : objects.items()) {
    std::smatch match;
    if (!std::regex_match(key, match, kObjectKey) || IsDroppedStream(object)) continue;
    viewed[static_cast<uint32_t>(std::stoul(match[1].str()))] = view(object, objects);
  }
  return viewed;
}

std::map<uint32_t, json> ResolvedObjects(const std::string& path,
                                         const std::vector<std::string>& arguments) {
  return QpdfObjects(path, arguments, Resolved);
}

void ExpectSameObjects(const std::map<uint32_t, json>& source,
                       const std::map<uint32_t, json>& written) {
  // An empty source would let the loop pass without comparing anything. Objects found only in
  // `written` are not reported.
  EXPECT_FALSE(source.empty());
  for (const auto& [objnum, object] : source) {
    const auto found = written.find(objnum);
    if (found == written.end()) {
      ADD_FAILURE() << "object " << objnum << " is missing";
    } else {
      EXPECT_EQ(found->second, object) << "object " << objnum;
    }
  }
}

}  // namespace kqtest
