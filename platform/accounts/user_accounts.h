// The machine's one user account: its name is the `user-name` setting and
// it is an administrator when `administrator` is 1. GetUserNameW (advapi32)
// and NetUserGetInfo and NetApiBufferFree (NetApi32, reached through the
// module table) answer from it.
#pragma once

#include "platform/core/windows_errors.h"
#include "platform/core/windows_types.h"

using NET_API_STATUS = DWORD;
constexpr NET_API_STATUS NERR_Success = 0;

constexpr DWORD USER_PRIV_GUEST = 0;
constexpr DWORD USER_PRIV_USER = 1;
constexpr DWORD USER_PRIV_ADMIN = 2;

struct USER_INFO_1 {
  LPWSTR usri1_name;
  LPWSTR usri1_password;
  DWORD usri1_password_age;
  DWORD usri1_priv;
  LPWSTR usri1_home_dir;
  LPWSTR usri1_comment;
  DWORD usri1_flags;
  LPWSTR usri1_script_path;
};

// `size` in characters, the NUL included, on the way in and out; a buffer
// too small fails with ERROR_INSUFFICIENT_BUFFER and `*size` the need.
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

// Level 1 only (ERROR_INVALID_LEVEL else) for the local machine (`server`
// null or empty); the name compares without regard to case. The record is
// one block, freed with NetApiBufferFree.
NET_API_STATUS NetUserGetInfo(LPCWSTR server, LPCWSTR user_name, DWORD level, LPBYTE* buffer);
NET_API_STATUS NetApiBufferFree(LPVOID buffer);
