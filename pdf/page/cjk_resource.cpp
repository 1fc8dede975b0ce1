/*
 * Finds the data file, opens it on first use and keeps it until Close or destruction. Open returns
 * the file already held, else tries the module manager's path, and only then may ask the host for
 * the package. The path lookup tries the exact spelling first and scans the folder only when that
 * fails.
 */
#include "pdf/page/cjk_resource.h"

#include <dirent.h>

#include "base/byte_string.h"
#include "base/pdf_stdio_file_read.h"
#include "pdf/core/module_manager.h"
#include "pdf/page/cjk_data_file.h"

namespace {

FileRead* OpenExisting(const ByteString& path) {
  auto* file = new PdfStdioFileRead(path.GetCStr());
  if (file && file->HasError()) {
    file->Release();
    return nullptr;
  }
  return file;
}

// The folder's entry named like `name` without regard to case.
ByteString FindIgnoringCase(const ByteString& folder, ByteStringView name) {
  // An empty folder means that the path was a bare file name, looked up in the current directory.
  DIR* directory = opendir(folder.IsEmpty() ? "." : folder.GetCStr());
  if (!directory) return ByteString();
  ByteString found;
  while (const dirent* entry = readdir(directory)) {
    if (ByteString(entry->d_name).EqualNoCase(name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(directory);
  return found;
}

}  // namespace

FileRead* OpenFileIgnoringCase(ByteStringView path) {
  const ByteString full(path);
  if (full.IsEmpty()) return nullptr;
  if (FileRead* file = OpenExisting(full)) return file;
  // Without a separator this ends at -1, giving an empty folder and the whole path as name. For
  // "res/a.bin" it ends at 3: the folder is "res/", its slash kept for the join, and the name
  // "a.bin".
  int32_t separator = full.GetLength() - 1;
  while (separator >= 0 && full[separator] != '/' && full[separator] != '\\') --separator;
  const ByteString folder = full.Left(separator + 1);
  const ByteString name = FindIgnoringCase(folder, full.Mid(separator + 1));
  return name.IsEmpty() ? nullptr : OpenExisting(ByteString(folder, name));
}

CjkResource::~CjkResource() { Close(); }

// Leaves package_asked_ set, so opening again later does not ask the host twice.
void CjkResource::Close() {
  delete file_;
  file_ = nullptr;
}

bool CjkResource::OpenFromModulePath() {
  ModuleManager* modules = ModuleManager::Get();
  if (!modules) return false;
  FileRead* file = OpenFileIgnoringCase(modules->ResourcePath(kPackageName, kFileName));
  // Open takes over the file even when it fails, so nothing is released here.
  if (file) file_ = CjkDataFile::Open(file);
  return file_ != nullptr;
}

CjkDataFile* CjkResource::Open(bool ask_for_package) {
  if (file_ || OpenFromModulePath()) return file_;
  if (!ask_for_package || package_asked_) return nullptr;
  // Set before the request, so a refusal uses up the one chance too.
  package_asked_ = true;
  ModuleManager* modules = ModuleManager::Get();
  if (modules && modules->RequestResourcePackage(kPackageName)) OpenFromModulePath();
  return file_;
}
