#include "install/setup/media_files.h"

#include <cstdio>

#include "install/common/bounded_path.h"
#include "install/common/error_report.h"
#include "install/common/system_probe.h"
#include "platform/core/last_error.h"
#include "platform/files/file_system.h"
#include "platform/files/mapped_fopen.h"

namespace kq_setup {
namespace {

using namespace kq_install;

// 0 when the file can be opened for reading, else the Windows error.
DWORD ReadableError(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  std::FILE* file = kq::OpenMappedFile(path, "rb");
  if (!file) return ERROR_ACCESS_DENIED;
  std::fclose(file);
  return ERROR_SUCCESS;
}

}  // namespace

bool CheckMediaFiles(const InstallContext& context) {
  BOOL wow64 = 0;
  IsWow64(&wow64);
  // In the order of their copies, so the tag is the one a copy would show.
  const struct {
    const char* name;
    const char* tag;
  } needed[] = {
      {DriverSource(wow64), "CopyFile_1"}, {ConfigSource(wow64), "CopyFile_2"},
      {kDriverDataSource, "CopyFile_0"},   {kUninstallSource, "CopyFile_7"},
      {kConverterSource, "CopyFile_11"},
  };
  for (const auto& file : needed) {
    PathBuffer path;
    if (!FormatBounded(path, sizeof path, "%s\\%s", context.source_folder, file.name)) {
      ReportError(file.tag, ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    const DWORD error = ReadableError(path);
    if (error != ERROR_SUCCESS) {
      ReportError(file.tag, error);
      return false;
    }
  }
  return true;
}

}  // namespace kq_setup
