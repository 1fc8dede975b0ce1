// qpdf's view of a file's objects, for tests that compare a written file
// with its source: every object by number from qpdf's JSON, streams decoded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kqtest {

// An object or cross-reference stream: a full write leaves them out.
bool IsDroppedStream(const nlohmann::json& object);

// Every object qpdf reads from the file (`arguments` first, a password
// say), by number and as `view` gives it (the object, and all objects by
// their JSON key), without object and cross-reference streams. A file that
// qpdf reconstructs (status 3) is read too.
using QpdfObjectView = std::function<nlohmann::json(const nlohmann::json& object,
                                                    const nlohmann::json& objects)>;
std::map<uint32_t, nlohmann::json> QpdfObjects(const std::string& path,
                                               const std::vector<std::string>& arguments,
                                               const QpdfObjectView& view);

// QpdfObjects where each
// reference is replaced by "N R" when the file holds what it names and by
// null when it does not, whatever generation it says. Keys every full write
// writes anew (Producer, and a stream's Length, Filter and DecodeParms) are
// left out.
std::map<uint32_t, nlohmann::json> ResolvedObjects(const std::string& path,
                                                   const std::vector<std::string>& arguments = {});

// Each object of the source stands in the written file as it is.
void ExpectSameObjects(const std::map<uint32_t, nlohmann::json>& source,
                       const std::map<uint32_t, nlohmann::json>& written);

}  // namespace kqtest
