/*
 * Keeps the text in text_ and takes a null pointer as empty text; case folding covers ASCII
 * letters only.
 */
#include "platform/mfc/cstring.h"

#include <algorithm>

namespace {

unsigned char FoldAsciiCase(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

CString::CString(LPCSTR text) : text_(text ? text : "") {}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  // A count beyond the length keeps everything: Right(9) of "abc" keeps 3.
  const size_t kept = std::min(text_.size(), static_cast<size_t>(count));
  return CString(text_.c_str() + (text_.size() - kept));
}

int CString::CompareNoCase(LPCSTR other) const {
  const unsigned char* left = reinterpret_cast<const unsigned char*>(text_.c_str());
  const unsigned char* right = reinterpret_cast<const unsigned char*>(other ? other : "");
  for (;; ++left, ++right) {
    const int difference = FoldAsciiCase(*left) - FoldAsciiCase(*right);
    // Testing the left end suffices, as a zero difference there means both ended; "ab" against
    // "abc" gives 0 - 99.
    if (difference != 0 || *left == 0) return difference;
  }
}

CString& CString::operator+=(LPCSTR text) {
  if (text) text_ += text;
  return *this;
}
