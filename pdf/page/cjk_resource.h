// Where the CJK data file comes from: the module manager's path for the
// package "Eastern Asian Language Support", and, once, the host's offer to
// install that package. The caller holds the font globals' lock.
#pragma once

#include "base/byte_string_view.h"

class CjkDataFile;
class FileRead;

class CjkResource {
 public:
  static constexpr char kPackageName[] = "Eastern Asian Language Support";
  static constexpr char kFileName[] = "KVDFCJK.BIN";

  CjkResource() = default;
  ~CjkResource();
  CjkResource(const CjkResource&) = delete;
  CjkResource& operator=(const CjkResource&) = delete;

  // The open data file, opened now when it is not. When it still is not
  // and `ask_for_package` is set, the host is asked for the package (once
  // in this object's life) and, when it answers that it installed it, the
  // path is asked again. Null without a usable file.
  CjkDataFile* Open(bool ask_for_package);
  void Close();

 private:
  bool OpenFromModulePath();

  CjkDataFile* file_ = nullptr;
  bool package_asked_ = false;
};

// The file at `path`, or, when it is missing, the entry of its folder whose
// name matches without regard to ASCII case (as Windows names match). Null
// when neither opens.
FileRead* OpenFileIgnoringCase(ByteStringView path);
