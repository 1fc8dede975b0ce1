// The temporary file a result is written to before it takes the
// destination's place: it never outlives the writing, not even when the
// program is interrupted.
#pragma once

#include <string>

#include "base/pending_removal.h"

// A new, empty file with a unique hidden name in a folder, removed when
// this object goes, unless it was renamed, and also when SIGINT, SIGTERM or
// SIGHUP ends the program or the program exits while it is still there.
// One lives at a time (the converter writes one file).
class TemporaryFile {
 public:
  // `folder` is "" for the current folder or ends with "/". path() is empty
  // when no file could be created there.
  explicit TemporaryFile(const std::string& folder);
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& path() const { return path_; }

  // Renames the file to `destination`, which it then is no longer removed
  // as; false (and the file kept for removal) when the rename fails.
  bool RenameTo(const std::string& destination);

 private:
  std::string path_;
  // After the path, so that it goes first and removes the file while its
  // name is still there.
  PendingRemoval removal_;
};
