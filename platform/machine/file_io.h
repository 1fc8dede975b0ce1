// Whole-file reads and writes for the machine root's small files. Each
// failure gives a message that names the file and the system's reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kq {

// Reads a regular file of at most `max_size` bytes.
bool ReadWholeFile(const std::string& path, size_t max_size, std::string* text,
                   std::string* error);

// Who may read a file written below.
enum class FileAccess {
  kEveryone,   // 0644: ordinary data
  kOwnerOnly,  // 0600 from the moment the file exists, for secrets such as keys
};

// Replaces the file in one step: readers see the old text or the new one.
bool ReplaceFile(const std::string& path, std::string_view text, std::string* error,
                 FileAccess access = FileAccess::kEveryone);

// Writes the file unless it exists; a file that exists is left as it is,
// even when another process creates it at the same moment.
bool CreateFileIfAbsent(const std::string& path, std::string_view text, std::string* error);

// Appends `text` in one write where the system allows it, so that lines
// that processes append together never mix.
bool AppendToFile(const std::string& path, std::string_view text, std::string* error);

}  // namespace kq
