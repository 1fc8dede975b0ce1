// kernel32's file system calls over the mapped drives (windows_path.h), in
// their ANSI forms. Failures set the last error: ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND for what is missing, and the codes that
// MapWindowsPath gives for a bad path. Answers copied into a buffer follow
// ansi_buffer.h: nothing is written past its end.
#pragma once

#include "platform/core/windows_errors.h"
#include "platform/core/windows_types.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD MAX_PATH = 260;

// ARCHIVE for a file, DIRECTORY for a folder, with READONLY where the
// host's write bit is off.
DWORD GetFileAttributesA(LPCSTR path);
// READONLY clears the host's write bits and its absence (NORMAL) sets the
// owner's; the other attributes are not kept.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

// ERROR_ALREADY_EXISTS when the name exists (a file too), ERROR_PATH_NOT_FOUND
// without its parent folder. The security attributes are not used.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
// ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY for a file, ERROR_ACCESS_DENIED for a
// drive root.
BOOL RemoveDirectoryA(LPCSTR path);

// ERROR_ACCESS_DENIED for a folder, a read-only file or the image of a
// running machine program.
BOOL DeleteFileA(LPCSTR path);

// Copies content and execute bit through a temporary sibling renamed into
// place, so a failed copy (ERROR_DISK_FULL) keeps the old file.
// ERROR_FILE_EXISTS when `fail_if_exists` finds the target; ERROR_SHARING_
// VIOLATION for a copy onto itself or onto a running image;
// ERROR_ACCESS_DENIED onto a read-only file.
BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL fail_if_exists);

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// Names in one folder matching the last part of `pattern` ("*" any run,
// "?" one character, "*.*" everything), without regard to case, in order of
// their upper-cased names. A folder other than a drive root yields "." and
// ".." first, so even an empty folder is found. No match: INVALID_HANDLE_
// VALUE with ERROR_FILE_NOT_FOUND.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
// FALSE with ERROR_NO_MORE_FILES after the last name.
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

// env.TMP, else env.TEMP, ending in "\".
DWORD GetTempPathA(DWORD size, LPSTR buffer);
// With `unique` 0 creates a new empty file "<prefix><hex>.tmp" in the folder
// and returns its number; ERROR_DIRECTORY when the folder is missing,
// ERROR_FILE_EXISTS when every number is taken. Another `unique` only forms
// the name. `buffer` holds MAX_PATH characters.
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer);

// The path with each part as its 8.3 alias (short_names.h), or as its long
// name. The path must exist.
DWORD GetShortPathNameA(LPCSTR long_path, LPSTR buffer, DWORD size);
DWORD GetLongPathNameA(LPCSTR short_path, LPSTR buffer, DWORD size);
