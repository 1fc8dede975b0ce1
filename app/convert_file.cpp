#include "app/convert_file.h"

#include <cstring>
#include <string_view>

#include "app/file_type.h"
#include "app/library_start.h"
#include "app/registry_values.h"
#include "app/route_dispatch.h"
#include "app/route_results.h"
#include "platform/core/named_mutex.h"
#include "platform/text/code_page.h"

namespace {

// Converts a path that fits the buffer; a null path stays null.
bool ToWidePath(LPCSTR path, WCHAR (&buffer)[kPathBufferLength], LPCWSTR* converted) {
  *converted = nullptr;
  if (!path) return true;
  const size_t length = strnlen(path, kPathBufferLength);
  if (length == kPathBufferLength) return false;
  if (MultiByteToWideChar(CP_ACP, 0, path, static_cast<int>(length) + 1, buffer,
                          kPathBufferLength) == 0) {
    return false;
  }
  *converted = buffer;
  return true;
}

// The path, or an empty view when it is null or longer than the buffers hold.
std::u16string_view BoundedPath(LPCWSTR path) {
  if (!path) return {};
  size_t length = 0;
  while (length < kPathBufferLength && path[length] != u'\0') ++length;
  if (length == kPathBufferLength) return {};
  return std::u16string_view(path, length);
}

// The last of `characters` in `text` from its end back to its second
// character; a match in the first character never counts.
size_t FindLastAfterFirst(std::u16string_view text, std::u16string_view characters) {
  const size_t found = text.find_last_of(characters);
  return found == 0 ? std::u16string_view::npos : found;
}

void WriteProductString(LPCWSTR name, LPCWSTR text) { WriteProductValue(name, text, REG_SZ); }

// Everything after the wait, while "KVBC_SC_MUTEX" is held.
int ConvertHoldingMutex(LPCWSTR source, LPCWSTR destination) {
  const std::u16string_view source_path = BoundedPath(source);
  const std::u16string_view destination_path = BoundedPath(destination);
  if (source_path.empty() || destination_path.empty()) return kBadInput;

  // A dot in a folder name is found all the same, and its "extension" then
  // matches no type.
  const size_t dot = FindLastAfterFirst(source_path, u".");
  if (dot == std::u16string_view::npos) return kBadInput;
  const FileTypeCode type = FileTypeForExtension(source_path.substr(dot + 1));
  if (type == kNoFileType) return kBadInput;

  const size_t separator = FindLastAfterFirst(destination_path, u"/\\");
  const bool has_folder = separator != std::u16string_view::npos;
  WriteProductString(kDestNameValue, has_folder ? destination + separator + 1 : destination);
  if (has_folder) {
    WCHAR folder[kPathBufferLength];
    destination_path.copy(folder, separator);
    folder[separator] = u'\0';
    SetFolderValue(folder);
  }

  const int result = DispatchByType(source, destination, type);
  WriteProductString(kFolderValue, u"");
  WriteProductString(kDestNameValue, u"");
  return result;
}

}  // namespace

int ConvertFileA(LPCSTR source, LPCSTR destination, int embed_fonts) {
  WCHAR wide_source[kPathBufferLength];
  WCHAR wide_destination[kPathBufferLength];
  LPCWSTR source_path = nullptr;
  LPCWSTR destination_path = nullptr;
  if (!ToWidePath(source, wide_source, &source_path) ||
      !ToWidePath(destination, wide_destination, &destination_path)) {
    return kBadInput;
  }
  return ConvertFileW(source_path, destination_path, embed_fonts);
}

int ConvertFileW(LPCWSTR source, LPCWSTR destination, int embed_fonts) {
  SetFontEmbedValue(embed_fonts);
  const HANDLE mutex = ConversionMutex();
  const DWORD wait = WaitForSingleObject(mutex, INFINITE);
  // An owner that ended without releasing the mutex hands it over all the
  // same; it must be released like any other.
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return kMutexWaitFailed;
  const int result = ConvertHoldingMutex(source, destination);
  ReleaseMutex(mutex);
  return result;
}
