// The machine root's store files (registry hives, the spooler), which every
// process of the machine reads and changes. A store is only ever replaced
// whole, so a reader needs no lock; a change reads, edits and replaces the
// file while holding StoreLock, so that concurrent changes never lose one
// another.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kq {

// The path of `name` in this process's machine root, which is located and,
// when it does not exist yet, prepared; false with a message when there is
// no usable root.
bool MachineStorePath(std::string_view name, std::string* path, std::string* error);

// Reads a store of at most `max_size` bytes; a store not yet written reads
// as empty text.
bool ReadStore(const std::string& path, size_t max_size, std::string* text, std::string* error);

// The lines of a store's text that carry something, in order: blank lines
// and '#' comments are passed over, and a line may end in CR LF.
class StoreLines {
 public:
  explicit StoreLines(std::string_view text) : rest_(text) {}

  // The next line, false at the end.
  bool Next(std::string_view* line);
  // The 1-based number of the line Next gave last, for messages.
  size_t line_number() const { return line_number_; }

 private:
  std::string_view rest_;
  size_t line_number_ = 0;
};

// An exclusive lock on a store, taken on its sibling "<path>.lock" (the
// store itself is replaced, so it cannot carry the lock), held for the
// life of the object.
class StoreLock {
 public:
  explicit StoreLock(const std::string& store_path);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  // False with a message when the lock could not be taken.
  bool held(std::string* error) const;

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace kq
