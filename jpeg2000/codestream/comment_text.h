// The Latin text of one COM segment of the main header; the code-stream
// state keeps them in a list.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class comment_text : public ManagedObject {
 public:
  comment_text() = default;
  ~comment_text();
  comment_text(const comment_text&) = delete;
  comment_text& operator=(const comment_text&) = delete;

  // Stores the bytes ended by a NUL; a NUL already ending them is not counted.
  void set(int length, const uint8_t* bytes);
  bool is_set() const { return is_set_; }
  const char* text() const { return text_ ? text_ : ""; }
  int length() const { return length_; }

  comment_text* next = nullptr;

 private:
  bool is_set_ = false;
  int capacity_ = 0;
  int length_ = 0;
  char* text_ = nullptr;
};
