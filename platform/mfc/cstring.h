// The framework's string of the ANSI code page (UTF-8 here).
#pragma once

#include <string>

#include "platform/core/windows_types.h"

class CString {
 public:
  CString() = default;
  CString(LPCSTR text);  // null is empty

  int GetLength() const { return static_cast<int>(text_.size()); }
  BOOL IsEmpty() const { return text_.empty(); }
  operator LPCSTR() const { return text_.c_str(); }

  // The last `count` bytes, or the whole string when it is shorter.
  CString Right(int count) const;

  // As strcmp, but letters compare without regard to case. Only ASCII
  // letters fold; bytes of multi-byte characters never equal an ASCII one,
  // so a character is never half matched.
  int CompareNoCase(LPCSTR other) const;

  CString& operator+=(LPCSTR text);

 private:
  std::string text_;
};
