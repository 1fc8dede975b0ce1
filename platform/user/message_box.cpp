#include <cstdio>

#include "platform/user/dialogs.h"

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
  std::fprintf(stderr, "%s\n%s\n", caption ? caption : "Error", text ? text : "");
  return IDOK;
}
