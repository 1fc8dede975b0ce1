// The system's texts for error codes, as installers format them.
#include "platform/core/system_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/accounts/user_accounts.h"
#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/crypt/crypt32.h"
#include "platform/spooler/spooler.h"

namespace {

// Inserts are ignored because the calls here pass no argument list: a placeholder such as %1 in a
// text has to stay as it is and not be filled in.
constexpr DWORD kSystemFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// Every error code the platform reports.
constexpr DWORD kPlatformCodes[] = {ERROR_SUCCESS,
                                    ERROR_FILE_NOT_FOUND,
                                    ERROR_PATH_NOT_FOUND,
                                    ERROR_ACCESS_DENIED,
                                    ERROR_INVALID_HANDLE,
                                    ERROR_NOT_ENOUGH_MEMORY,
                                    ERROR_INVALID_DATA,
                                    ERROR_NO_MORE_FILES,
                                    ERROR_NOT_READY,
                                    ERROR_SHARING_VIOLATION,
                                    ERROR_FILE_EXISTS,
                                    ERROR_INVALID_PARAMETER,
                                    ERROR_DISK_FULL,
                                    ERROR_INSUFFICIENT_BUFFER,
                                    ERROR_INVALID_NAME,
                                    ERROR_INVALID_LEVEL,
                                    ERROR_MOD_NOT_FOUND,
                                    ERROR_PROC_NOT_FOUND,
                                    ERROR_DIR_NOT_EMPTY,
                                    ERROR_BAD_PATHNAME,
                                    ERROR_ALREADY_EXISTS,
                                    ERROR_BAD_EXE_FORMAT,
                                    ERROR_ENVVAR_NOT_FOUND,
                                    ERROR_FILENAME_EXCED_RANGE,
                                    ERROR_MORE_DATA,
                                    ERROR_NO_MORE_ITEMS,
                                    ERROR_DIRECTORY,
                                    ERROR_NOT_OWNER,
                                    ERROR_MR_MID_NOT_FOUND,
                                    ERROR_ARITHMETIC_OVERFLOW,
                                    ERROR_NOACCESS,
                                    ERROR_INVALID_FLAGS,
                                    ERROR_BADDB,
                                    ERROR_CANTREAD,
                                    ERROR_CANTWRITE,
                                    ERROR_KEY_DELETED,
                                    ERROR_NO_UNICODE_TRANSLATION,
                                    ERROR_NO_ASSOCIATION,
                                    RPC_S_SERVER_UNAVAILABLE,
                                    ERROR_INVALID_USER_BUFFER,
                                    ERROR_UNKNOWN_PORT,
                                    ERROR_UNKNOWN_PRINTER_DRIVER,
                                    ERROR_UNKNOWN_PRINTPROCESSOR,
                                    ERROR_INVALID_PRINTER_NAME,
                                    ERROR_PRINTER_ALREADY_EXISTS,
                                    ERROR_INVALID_ENVIRONMENT,
                                    ERROR_NOT_ENOUGH_QUOTA,
                                    NERR_UserNotFound,
                                    ERROR_PRINTER_DRIVER_IN_USE,
                                    ERROR_RESOURCE_LANG_NOT_FOUND,
                                    NTE_BAD_DATA,
                                    CRYPT_E_MSG_ERROR,
                                    CRYPT_E_INVALID_MSG_TYPE,
                                    CRYPT_E_INVALID_INDEX,
                                    CRYPT_E_ALREADY_DECRYPTED,
                                    CRYPT_E_NOT_DECRYPTED,
                                    CRYPT_E_CONTROL_TYPE,
                                    CRYPT_E_STREAM_MSG_NOT_READY,
                                    CRYPT_E_NOT_FOUND,
                                    CRYPT_E_NO_KEY_PROPERTY,
                                    CRYPT_E_ASN1_BADTAG};

// Walks the whole list, so a code added to kPlatformCodes without a text in the system table fails
// here, with its number in the message.
TEST(SystemText, EveryPlatformCodeHasAShortEnglishLine) {
  for (const DWORD code : kPlatformCodes) {
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer, cast to
    // LPSTR, and the size is a minimum, here 0. The function stores a new block in text, which the
    // caller owns and returns through LocalFree.
    const DWORD length = FormatMessageA(kSystemFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                                        code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                        reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // The line break takes two characters, so a length above 2 means there is some text before it.
    // The check also keeps size() - 2 below from wrapping round, and being an ASSERT it stops the
    // test before that.
    ASSERT_GT(length, 2u) << code;
    ASSERT_NE(text, nullptr);
    const std::string line(text, length);
    // The first string takes the returned length, the second stops at the first NUL. Equal sizes
    // show that the length leaves out the terminator and that no NUL lies within the text.
    EXPECT_EQ(line.size(), std::string(text).size()) << code;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << code;
    // find gives the first line break. If that is also the one at the end, there is no other.
    EXPECT_EQ(line.find("\r\n"), line.size() - 2) << code << ": one line";
    // Null is LocalFree's sign of success; a failure hands back the pointer.
    EXPECT_EQ(LocalFree(text), nullptr);
  }
}

TEST(SystemText, UnknownCodesLanguagesAndBuffers) {
  char buffer[8];
  SetLastError(0);
  // An unknown code gives length 0 and an error of its own, not an empty or made-up text.
  EXPECT_EQ(FormatMessageA(kSystemFlags, nullptr, 0x12345, 0, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);

  // MAKELANGID puts the second number above the low ten bits: 1 << 10 | 7 is 0x0407. The code
  // itself is known, so the failure is down to the language, and the error says so even though the
  // buffer holds just 8 characters.
  EXPECT_EQ(FormatMessageA(kSystemFlags, nullptr, ERROR_ACCESS_DENIED, MAKELANGID(0x07, 1), buffer,
                           sizeof buffer, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);

  // Into the caller's buffer: the text and its NUL must fit.
  const std::string text(kq::SystemErrorText(ERROR_ACCESS_DENIED));
  // Filled with 'x' and one longer than the text, so a missing terminator would leave a trailing
  // 'x' and the comparison through c_str() below would fail.
  std::string fits(text.size() + 1, 'x');
  // The size passed is one short: a text of n characters needs n + 1. The call has to refuse
  // instead of cutting the text or leaving off the NUL.
  EXPECT_EQ(FormatMessageA(kSystemFlags, nullptr, ERROR_ACCESS_DENIED, 0, fits.data(),
                           static_cast<DWORD>(text.size()), nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Now the size is n + 1 and the call succeeds. The return value is n, without the NUL.
  EXPECT_EQ(FormatMessageA(kSystemFlags, nullptr, ERROR_ACCESS_DENIED, 0, fits.data(),
                           static_cast<DWORD>(fits.size()), nullptr),
            text.size());
  EXPECT_EQ(fits.c_str(), text);

  // Only the system table is a source here.
  EXPECT_EQ(
      FormatMessageA(FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 5, 0, buffer, sizeof buffer, nullptr),
      0u);
  // The call above lacks FORMAT_MESSAGE_FROM_SYSTEM, so no source is named. The error is about the
  // flags, not the small buffer or the code.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// LocalFree has to know which blocks it handed out. A pointer that is not among them comes back
// unchanged with ERROR_INVALID_HANDLE and must not reach the allocator.
TEST(SystemText, LocalFreeGivesBackWhatItNeverAllocated) {
  char* text = nullptr;
  ASSERT_GT(FormatMessageA(kSystemFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                           ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr),
            0u);
  EXPECT_EQ(LocalFree(text), nullptr);
  SetLastError(0);
  // text still holds the old address. It is compared as a value here, and nothing reads through
  // it.
  EXPECT_EQ(LocalFree(text), text) << "freed twice";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  char own[4];
  // A stack array stands for memory from elsewhere; passing it to the real allocator would corrupt
  // the heap or abort.
  EXPECT_EQ(LocalFree(own), static_cast<HLOCAL>(own));
  // Null in and null out, which reads as success.
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

}  // namespace
