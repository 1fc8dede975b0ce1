// Fake routes for the converter's route table: each records its call, with
// the registry values the printer driver would see at that moment, and
// answers the result the test asks for.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/file_type.h"
#include "app/route_dispatch.h"
#include "tests/app/registry_reading.h"

namespace apptest {

struct RouteCall {
  std::string route;  // "word", "excel", ..., "image", "pdf"
  std::u16string source;
  std::u16string destination;  // image and PDF routes only
  FileTypeCode type = kNoFileType;
  std::optional<std::u16string> dest_name;
  std::optional<std::u16string> folder;
  bool inside_com = false;  // the calling thread had COM initialised
};

// Installs the fakes for the guard's lifetime; results default to 0.
class FakeRoutes {
 public:
  FakeRoutes();
  ~FakeRoutes();
  FakeRoutes(const FakeRoutes&) = delete;
  FakeRoutes& operator=(const FakeRoutes&) = delete;

  static std::vector<RouteCall>& calls();
  static std::map<std::string, int>& results();

 private:
  RouteEntryPoints saved_;
};

}  // namespace apptest
