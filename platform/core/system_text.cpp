/*
 * Answers error codes with fixed English texts and keeps track of the buffers handed out with
 * them. FormatMessageA checks its arguments, gets the text from kq::SystemErrorText, and copies it
 * into the caller's buffer or into a new heap block. The address of each such block goes into a
 * set guarded by a mutex, and LocalFree frees a pointer only if it finds it there.
 * FormatMessageA's failures set the last error before anything is written for the caller.
 */
#include "platform/core/system_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"

namespace {

struct SystemText {
  DWORD code;
  std::string_view text;
};

// Sorted by code. Cryptography's codes are HRESULTs kept as last errors.
constexpr SystemText kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The file cannot be found.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The path cannot be found.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is not valid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory for this operation.\r\n"},
    {ERROR_INVALID_DATA, "The data is not valid.\r\n"},
    {ERROR_NO_MORE_FILES, "There are no more files.\r\n"},
    {ERROR_NOT_READY, "The device is not ready.\r\n"},
    {ERROR_SHARING_VIOLATION, "Another process is using the file.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid.\r\n"},
    {ERROR_DISK_FULL, "The disk is full.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the data.\r\n"},
    {ERROR_INVALID_NAME, "The file, folder or volume name is not valid.\r\n"},
    {ERROR_INVALID_LEVEL, "The level of the call is not valid.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The module cannot be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, "The procedure cannot be found.\r\n"},
    {ERROR_DIR_NOT_EMPTY, "The folder is not empty.\r\n"},
    {ERROR_BAD_PATHNAME, "The path is not valid.\r\n"},
    {ERROR_ALREADY_EXISTS, "The file or object exists already.\r\n"},
    {ERROR_BAD_EXE_FORMAT, "The file is not a program that can run here.\r\n"},
    {ERROR_ENVVAR_NOT_FOUND, "The environment variable is not set.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The file name or path is too long.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, "There are no more items.\r\n"},
    {ERROR_DIRECTORY, "The name is not a folder.\r\n"},
    {ERROR_NOT_OWNER, "The caller does not own the mutex.\r\n"},
    {ERROR_MR_MID_NOT_FOUND, "There is no text for this message number.\r\n"},
    {ERROR_ARITHMETIC_OVERFLOW, "The result is too large.\r\n"},
    {ERROR_NOACCESS, "A memory address given to the call is not valid.\r\n"},
    {ERROR_INVALID_FLAGS, "The flags are not valid.\r\n"},
    {ERROR_BADDB, "The registry hive is damaged.\r\n"},
    {ERROR_CANTREAD, "The registry cannot be read.\r\n"},
    {ERROR_CANTWRITE, "The registry cannot be written.\r\n"},
    {ERROR_KEY_DELETED, "The registry key has been deleted.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION, "The text cannot be converted.\r\n"},
    {ERROR_NO_ASSOCIATION, "No program is associated with this file for this action.\r\n"},
    {RPC_S_SERVER_UNAVAILABLE, "The print spooler is not available.\r\n"},
    {ERROR_INVALID_USER_BUFFER, "The buffer given to the call is not valid.\r\n"},
    {ERROR_UNKNOWN_PORT, "The printer port is unknown.\r\n"},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "The printer driver is unknown.\r\n"},
    {ERROR_UNKNOWN_PRINTPROCESSOR, "The print processor is unknown.\r\n"},
    {ERROR_INVALID_PRINTER_NAME, "The printer name is not valid.\r\n"},
    {ERROR_PRINTER_ALREADY_EXISTS, "The printer exists already.\r\n"},
    {ERROR_INVALID_ENVIRONMENT, "The environment is not valid.\r\n"},
    {ERROR_NOT_ENOUGH_QUOTA, "There is not enough quota for this operation.\r\n"},
    {NERR_UserNotFound, "The user name cannot be found.\r\n"},
    {ERROR_PRINTER_DRIVER_IN_USE, "A printer uses the printer driver.\r\n"},
    {ERROR_RESOURCE_LANG_NOT_FOUND, "There is no text in this language.\r\n"},
    {NTE_BAD_DATA, "The data is bad.\r\n"},
    {0x8009001E, "The cryptographic provider cannot be found.\r\n"},
    {CRYPT_E_MSG_ERROR, "The cryptographic message is damaged.\r\n"},
    {CRYPT_E_INVALID_MSG_TYPE, "The cryptographic message is of another type.\r\n"},
    {CRYPT_E_INVALID_INDEX, "The index is not valid.\r\n"},
    {CRYPT_E_ALREADY_DECRYPTED, "The message is decrypted already.\r\n"},
    {CRYPT_E_NOT_DECRYPTED, "The message is not decrypted yet.\r\n"},
    {CRYPT_E_CONTROL_TYPE, "The control type is not valid.\r\n"},
    {CRYPT_E_STREAM_MSG_NOT_READY, "The message is not complete yet.\r\n"},
    {CRYPT_E_NOT_FOUND, "The object or property cannot be found.\r\n"},
    {CRYPT_E_NO_KEY_PROPERTY, "The certificate has no private key.\r\n"},
    {CRYPT_E_ASN1_BADTAG, "The encoded data has a wrong tag.\r\n"},
};

constexpr DWORD kKnownFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;

// What FormatMessageA allocated and LocalFree has not freed yet.
std::mutex allocations_mutex;
std::set<void*> allocations;

// Returns 0 so that a failing check can end FormatMessageA in one statement; 0 cannot be mistaken
// for a length, as no text in the table is empty.
DWORD Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// The neutral language (any sublanguage) and English are the one language.
bool IsKnownLanguage(DWORD language_id) {
  // The low ten bits are the primary language and the bits above them the sublanguage: 0x0409
  // gives 0x009, English, and 0x0407 gives 0x007, which is refused.
  const DWORD primary = language_id & 0x3FF;
  // The mask drops the high bits, so without the range check 0x10009 would pass as English.
  return language_id <= 0xFFFF && (primary == LANG_NEUTRAL || primary == LANG_ENGLISH);
}

}  // namespace

namespace kq {

// Goes through the table from the start, so the lookup does not depend on the sorting. The view
// points into string literals and stays valid as long as the program runs.
std::string_view SystemErrorText(DWORD code) {
  for (const SystemText& entry : kTexts) {
    if (entry.code == code) return entry.text;
  }
  return {};
}

}  // namespace kq

DWORD FormatMessageA(DWORD flags, const void* source, DWORD message_id, DWORD language_id,
                     LPSTR buffer, DWORD size, void* /*arguments*/) {
  // A buffer is required in both modes: it is either the place for the text or the address of the
  // pointer to set.
  if ((flags & ~kKnownFlags) != 0 || (flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || source ||
      !buffer) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (!IsKnownLanguage(language_id)) return Fail(ERROR_RESOURCE_LANG_NOT_FOUND);
  const std::string_view text = kq::SystemErrorText(message_id);
  if (text.empty()) return Fail(ERROR_MR_MID_NOT_FOUND);
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // `size` is then the least the buffer must hold.
    char* allocated = static_cast<char*>(std::calloc(std::max<size_t>(size, text.size() + 1), 1));
    if (!allocated) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // The NUL is not copied; calloc has zeroed the block, which is at least one byte longer than
    // the text. With a size of 0, the 19 characters of the access-denied text get a block of 20
    // bytes.
    std::memcpy(allocated, text.data(), text.size());
    {
      std::lock_guard<std::mutex> lock(allocations_mutex);
      allocations.insert(allocated);
    }
    *reinterpret_cast<LPSTR*>(buffer) = allocated;
  } else {
    // An equal size fails too, as it leaves no room for the NUL: a text of 19 characters needs a
    // size of 20.
    if (size <= text.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
  }
  return static_cast<DWORD>(text.size());
}

HLOCAL LocalFree(HLOCAL memory) {
  if (!memory) return nullptr;
  {
    std::lock_guard<std::mutex> lock(allocations_mutex);
    // Looks the pointer up and removes it in one step under the lock, so when two threads free the
    // same block at once, only one of them goes on to free it.
    if (allocations.erase(memory) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return memory;
    }
  }
  // Freed after the entry is gone: in the other order, another thread could be given the same
  // address and record it, and the erase would then remove that live block's entry.
  std::free(memory);
  return nullptr;
}
