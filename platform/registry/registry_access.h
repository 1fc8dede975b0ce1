// The registry's access control, as the machine's settings stand in for it:
// with `administrator = 0` no key of HKEY_LOCAL_MACHINE may be written or
// created, and the keys listed in `registry-denied-keys` (each with the keys
// below it) refuse every access.
#pragma once

#include <string_view>

#include "platform/registry/registry.h"
#include "platform/registry/registry_hive.h"

namespace kq {

// ERROR_SUCCESS or ERROR_ACCESS_DENIED for reaching the key at `path`, to
// write (or create) it when `write`.
LSTATUS CheckRegistryAccess(Hive hive, std::u16string_view path, bool write);

}  // namespace kq
