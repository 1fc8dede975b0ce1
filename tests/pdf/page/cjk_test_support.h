// Helpers of the CJK tests: the module manager with codecs whose package
// folder for the CJK data file is a fresh temporary folder, and the data
// file the build wrote.
#pragma once

#include <string>

#include "pdf/page/cjk_caches.h"
#include "tests/pdf/core/pdf_test_util.h"
#include "tests/support/temp_dir.h"

namespace cjktest {

// The module manager (with codecs) for the scope; the CJK package's folder
// is `folder()`, empty at first.
class CjkScope {
 public:
  CjkScope();
  CjkScope(const CjkScope&) = delete;
  CjkScope& operator=(const CjkScope&) = delete;

  const std::string& folder() const { return folder_.path(); }
  // Writes `bytes` as the folder's file `name` (default: the data file's
  // name as this system writes it).
  void PutDataFile(const std::string& bytes, const std::string& name = "kvdfcjk.bin") const;

 private:
  pdftest::ModuleScope modules_;
  kqtest::TempDir folder_;
};

// The bytes of the data file the build wrote.
const std::string& BuiltDataFile();

}  // namespace cjktest
