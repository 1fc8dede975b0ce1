// Files that setup leaves and uninstall removes whatever attributes they
// came with: media read from a CD hand every copy the read-only attribute,
// which would make the copy impossible to replace or delete later.
#pragma once

namespace kq_install {

// Clears the read-only attribute of an existing file, keeping its other
// attributes; nothing for a missing file.
void ClearReadOnly(const char* path);

// Copies `source` over `target` (read-only or not) and leaves the copy
// writable; false with the copy's last error.
bool CopyWritable(const char* source, const char* target);

// Deletes the file even when it is read-only; true when it is gone
// afterwards (also when it never was there).
bool DeleteWritable(const char* path);

}  // namespace kq_install
