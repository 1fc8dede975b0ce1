/*
 * Points the module manager's package folder at the scope's temporary folder, writes files there
 * on request, and reads the built data file once per process, keeping its bytes for the tests that
 * follow.
 */
#include "tests/pdf/page/cjk_test_support.h"

#include <fstream>
#include <sstream>

#include "pdf/core/module_manager.h"
#include "pdf/page/cjk_resource.h"

namespace cjktest {

CjkScope::CjkScope() {
  ModuleManager::Get()->SetResourcePath(CjkResource::kPackageName, (folder_.path() + "/").c_str());
}

void CjkScope::PutDataFile(const std::string& bytes, const std::string& name) const {
  std::ofstream(folder_.Join(name), std::ios::binary) << bytes;
}

const std::string& BuiltDataFile() {
  static const std::string bytes = [] {
    std::ifstream in(KQ_CJK_DATA_FILE, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }();
  return bytes;
}

}  // namespace cjktest
