/*
 * Carries out the registry calls on hives read from their files anew for each call. An open handle
 * holds no key data, just a hive, a path and the rights it was opened with. Calls that use a key
 * resolve the handle, check the access rules and then load the hive. Calls that change something
 * take the file's lock, load the hive under it, edit it and write it back whole, so that no other
 * locked change is lost.
 */
#include "platform/registry/registry.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/handle_table.h"
#include "platform/machine/store_file.h"
#include "platform/registry/hive_file.h"
#include "platform/registry/registry_access.h"
#include "platform/registry/registry_hive.h"
#include "platform/text/ansi_text.h"

namespace {

using kq::Hive;
using kq::RegistryHive;

// Counted in UTF-16 units, without the terminator.
constexpr size_t kMaxValueNameLength = 16383;

// Asking for any of these bits makes an open count as a write for the access rules. The mask is
// 0x26: KEY_WRITE (0x20006) shares bits with it, KEY_READ (0x20019) does not.
constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK;

// An open key, the predefined root keys included.
struct KeyView {
  Hive hive;
  // Starts below the hive's root; empty means the root itself.
  std::u16string path;
  // The rights asked for when the key was opened, which later calls test before they use it.
  REGSAM access;
};

// The object behind an open key's handle. Its view is const, so threads sharing the handle can
// copy it without a lock.
class RegistryKey : public kq::HandleObject {
 public:
  explicit RegistryKey(KeyView view) : view(std::move(view)) {}
  const KeyView view;
};

bool IsPredefinedKey(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Turns either kind of key into a view. The predefined keys are fixed values with no entry in the
// handle table, so they are compared first. They grant every right here; the machine's access
// rules are applied separately by the callers.
LSTATUS ResolveKey(HKEY key, KeyView* view) {
  if (key == HKEY_CLASSES_ROOT) {
    *view = {Hive::kLocalMachine, std::u16string(kq::kClassesRootPath), KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    *view = {key == HKEY_CURRENT_USER ? Hive::kCurrentUser : Hive::kLocalMachine, u"",
             KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  // Holding the shared pointer keeps the object alive for the copy, even if another thread closes
  // the handle now.
  const std::shared_ptr<RegistryKey> open = kq::LookupHandleOf<RegistryKey>(key);
  if (!open) return ERROR_INVALID_HANDLE;
  *view = open->view;
  return ERROR_SUCCESS;
}

// The path of `sub_key` below `parent`. As on Windows a sub-key may not
// start with "\" but may end with one.
LSTATUS JoinKeyPath(const std::u16string& parent, LPCWSTR sub_key, std::u16string* path) {
  // A null sub-key means the parent itself, just as an empty one does.
  std::u16string_view relative = sub_key ? std::u16string_view(sub_key) : u"";
  if (!relative.empty() && relative.front() == u'\\') return ERROR_BAD_PATHNAME;
  // One trailing backslash is dropped, so "Software\" joins as "Software". A lone "\" has already
  // been refused by the line above.
  if (!relative.empty() && relative.back() == u'\\') relative.remove_suffix(1);
  if (!kq::IsValidKeyPath(relative)) return ERROR_INVALID_PARAMETER;
  *path = parent;
  // The separator goes in just between two non-empty parts: "" and "Software" give "Software",
  // while "Software" and "" stay "Software" with no backslash at the end.
  if (!parent.empty() && !relative.empty()) *path += u'\\';
  *path += relative;
  return ERROR_SUCCESS;
}

// Registry calls report a code and no text, so the message is dropped here, as it is in LoadHive
// and SaveHive.
LSTATUS HivePath(Hive hive, std::string* path) {
  std::string error;
  return kq::HiveFilePath(hive, path, &error) ? ERROR_SUCCESS : ERROR_CANTREAD;
}

// A hive file that cannot be read whole is as damaged as one that does not
// parse.
LSTATUS LoadHive(const std::string& path, RegistryHive* hive) {
  std::string error;
  return kq::ReadHiveFile(path, hive, &error) ? ERROR_SUCCESS : ERROR_BADDB;
}

LSTATUS SaveHive(Hive which, const std::string& path, const RegistryHive& hive) {
  std::string error;
  switch (kq::WriteHiveFile(which, path, hive, &error)) {
    case kq::HiveWrite::kWritten:
      return ERROR_SUCCESS;
    case kq::HiveWrite::kTooLarge:
      return ERROR_NOT_ENOUGH_QUOTA;
    case kq::HiveWrite::kFailed:
      break;
  }
  return ERROR_CANTWRITE;
}

// Reads the hive the key lies in; the caller holds its lock when it means
// to change it.
LSTATUS ReadHiveOf(Hive which, std::string* path, RegistryHive* hive) {
  const LSTATUS located = HivePath(which, path);
  return located != ERROR_SUCCESS ? located : LoadHive(*path, hive);
}

HKEY NewKeyHandle(Hive hive, std::u16string path, REGSAM access) {
  return reinterpret_cast<HKEY>(
      kq::RegisterHandle(std::make_shared<RegistryKey>(KeyView{hive, std::move(path), access})));
}

// Resolves an open key for reading or writing its values: the handle must
// grant that, and so must the machine's access rules.
LSTATUS ResolveValueKey(HKEY key, bool write, KeyView* open) {
  const LSTATUS status = ResolveKey(key, open);
  if (status != ERROR_SUCCESS) return status;
  // The rights are those fixed when the key was opened, while the rules on the next line are asked
  // again at each use. A handle that was granted a right can therefore still be refused.
  if ((open->access & (write ? KEY_SET_VALUE : KEY_QUERY_VALUE)) == 0) return ERROR_ACCESS_DENIED;
  return kq::CheckRegistryAccess(open->hive, open->path, write);
}

// Resolves `sub_key` below `key`, checks the access asked for, and reads the
// hive it lies in.
LSTATUS ReadSubKeyHive(HKEY key, LPCWSTR sub_key, REGSAM desired, KeyView* parent,
                       std::u16string* path, std::string* file, RegistryHive* hive) {
  LSTATUS status = ResolveKey(key, parent);
  if (status == ERROR_SUCCESS) status = JoinKeyPath(parent->path, sub_key, path);
  if (status == ERROR_SUCCESS) {
    // Judged on the joined path and not on the parent's, so a denied key is also refused when it
    // is reached through a permitted key above it.
    status = kq::CheckRegistryAccess(parent->hive, *path, (desired & kWriteAccess) != 0);
  }
  if (status != ERROR_SUCCESS) return status;
  // No lock is held for this read, so a caller that goes on to change the hive must load it again
  // under the lock.
  return ReadHiveOf(parent->hive, file, hive);
}

}  // namespace

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR /*key_class*/,
                        DWORD options, REGSAM desired, LPSECURITY_ATTRIBUTES /*security*/,
                        PHKEY result, LPDWORD disposition) {
  if (!result || reserved != 0 || options != REG_OPTION_NON_VOLATILE) {
    return ERROR_INVALID_PARAMETER;
  }
  KeyView parent;
  std::u16string path;
  std::string file;
  RegistryHive hive;
  // When the key already exists this unlocked read is enough, and the lock is never taken.
  LSTATUS status = ReadSubKeyHive(key, sub_key, desired, &parent, &path, &file, &hive);
  if (status != ERROR_SUCCESS) return status;
  std::optional<std::u16string> existing = hive.FindKey(path);
  if (!existing) {
    // Creating writes to the parent; decided again under the lock, since
    // another process may have created the key meanwhile.
    if ((parent.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
    // The check made so far went by the rights asked for, so a request with KEY_READ passed as a
    // read. Creating is a write whatever was asked, so it is checked once more as one.
    status = kq::CheckRegistryAccess(parent.hive, path, true);
    if (status != ERROR_SUCCESS) return status;
    kq::StoreLock lock(file);
    std::string error;
    if (!lock.held(&error)) return ERROR_CANTWRITE;
    // Replaces the copy read before the lock; saving that one would undo what others wrote in
    // between.
    status = LoadHive(file, &hive);
    if (status != ERROR_SUCCESS) return status;
    // False when the key has turned up meanwhile: nothing is saved then, and the caller is told
    // that it opened an existing key.
    const bool created = hive.CreateKey(path);
    if (created) status = SaveHive(parent.hive, file, hive);
    // After a failed save the caller gets neither a handle nor a disposition.
    if (status != ERROR_SUCCESS) return status;
    existing = hive.FindKey(path);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  } else if (disposition) {
    *disposition = REG_OPENED_EXISTING_KEY;
  }
  *result = NewKeyHandle(parent.hive, std::move(*existing), desired);
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired, PHKEY result) {
  if (!result || options != 0) return ERROR_INVALID_PARAMETER;
  KeyView parent;
  std::u16string path;
  std::string file;
  RegistryHive hive;
  // A null or empty sub-key opens the same key a second time, with the rights asked for now.
  LSTATUS status = ReadSubKeyHive(key, sub_key, desired, &parent, &path, &file, &hive);
  if (status != ERROR_SUCCESS) return status;
  std::optional<std::u16string> existing = hive.FindKey(path);
  if (!existing) return ERROR_FILE_NOT_FOUND;
  *result = NewKeyHandle(parent.hive, std::move(*existing), desired);
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD /*reserved*/, DWORD type, const BYTE* data,
                       DWORD size) {
  // Null data is accepted with size 0 and stores a value without bytes.
  if (!data && size != 0) return ERROR_NOACCESS;
  const std::u16string_view value_name = name ? std::u16string_view(name) : u"";
  if (value_name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  KeyView open;
  LSTATUS status = ResolveValueKey(key, true, &open);
  if (status != ERROR_SUCCESS) return status;

  std::string file;
  status = HivePath(open.hive, &file);
  if (status != ERROR_SUCCESS) return status;
  // Held until the function returns, so the load, the edit and the save are one step to others who
  // take this lock.
  kq::StoreLock lock(file);
  std::string error;
  if (!lock.held(&error)) return ERROR_CANTWRITE;
  RegistryHive hive;
  status = LoadHive(file, &hive);
  if (status != ERROR_SUCCESS) return status;
  kq::RegistryValue value{std::u16string(value_name), type, std::vector<BYTE>(data, data + size)};
  // The key is gone when someone rewrote the hive file by hand meanwhile.
  if (!hive.SetValue(open.path, std::move(value))) return ERROR_KEY_DELETED;
  return SaveHive(open.hive, file, hive);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  // A buffer without a size is refused, since nothing would tell how much fits in it.
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  KeyView open;
  LSTATUS status = ResolveValueKey(key, false, &open);
  if (status != ERROR_SUCCESS) return status;

  std::string file;
  RegistryHive hive;
  status = ReadHiveOf(open.hive, &file, &hive);
  if (status != ERROR_SUCCESS) return status;
  // Tells a key deleted since it was opened from a value that is missing in a key still there.
  if (!hive.FindKey(open.path)) return ERROR_KEY_DELETED;
  const kq::RegistryValue* value = hive.FindValue(open.path, name ? name : u"");
  if (!value) return ERROR_FILE_NOT_FOUND;

  // Stored before the size is tested, so the type is reported even with ERROR_MORE_DATA.
  if (type) *type = value->type;
  const DWORD needed = static_cast<DWORD>(value->data.size());
  if (data) {
    // For a value of 12 bytes, a buffer of 8 gets nothing copied and `*size` becomes 12; a buffer
    // of 16 gets the 12 bytes and `*size` becomes 12 as well.
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    // An empty vector may give a null pointer, which memcpy does not allow even for zero bytes.
    if (needed != 0) std::memcpy(data, value->data.data(), needed);
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                      LPSTR key_class, LPDWORD class_size, FILETIME* /*last_write_time*/) {
  if (!name || !name_size || reserved || (key_class && !class_size)) {
    return ERROR_INVALID_PARAMETER;
  }
  KeyView open;
  LSTATUS status = ResolveKey(key, &open);
  if (status != ERROR_SUCCESS) return status;
  if ((open.access & KEY_ENUMERATE_SUB_KEYS) == 0) return ERROR_ACCESS_DENIED;
  status = kq::CheckRegistryAccess(open.hive, open.path, false);
  std::string file;
  RegistryHive hive;
  if (status == ERROR_SUCCESS) status = ReadHiveOf(open.hive, &file, &hive);
  if (status != ERROR_SUCCESS) return status;
  if (!hive.FindKey(open.path)) return ERROR_KEY_DELETED;
  // Listed anew at each call, so an index holds just for that moment: deleting a subkey between
  // two calls moves those after it down by one.
  const std::vector<std::u16string> names = hive.SubkeyNames(open.path);
  if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
  const std::string ansi = kq::AnsiFromWide(names[index]);
  // Equal sizes fail too, because the terminator needs a byte: a name of 8 bytes needs a buffer of
  // 9. `*name_size` is left unchanged then.
  if (*name_size <= ansi.size()) return ERROR_MORE_DATA;
  std::memcpy(name, ansi.c_str(), ansi.size() + 1);
  *name_size = static_cast<DWORD>(ansi.size());
  // A class buffer of size 0 has no room even for the terminator.
  if (key_class && *class_size > 0) key_class[0] = '\0';
  if (class_size) *class_size = 0;
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  const std::u16string wide_sub_key = kq::WideFromAnsi(sub_key);
  KeyView parent;
  std::u16string path;
  std::string file;
  RegistryHive hive;
  // KEY_SET_VALUE makes the access rules treat this as a write; no handle is opened with it.
  LSTATUS status =
      ReadSubKeyHive(key, wide_sub_key.c_str(), KEY_SET_VALUE, &parent, &path, &file, &hive);
  if (status != ERROR_SUCCESS) return status;
  // The root of a hive, or of the classes, is not a key one may delete.
  if (path.empty() || (key == HKEY_CLASSES_ROOT && wide_sub_key.empty())) {
    return ERROR_ACCESS_DENIED;
  }
  kq::StoreLock lock(file);
  std::string error;
  if (!lock.held(&error)) return ERROR_CANTWRITE;
  // The copy read before the lock may be out of date, so whether the key exists and has subkeys is
  // decided on this one.
  status = LoadHive(file, &hive);
  if (status != ERROR_SUCCESS) return status;
  if (!hive.FindKey(path)) return ERROR_FILE_NOT_FOUND;
  if (!hive.RemoveKey(path)) return ERROR_ACCESS_DENIED;  // it has subkeys
  return SaveHive(parent.hive, file, hive);
}

LSTATUS RegCloseKey(HKEY key) {
  // A predefined key has no table entry to release, so closing it does nothing and it stays
  // usable.
  if (IsPredefinedKey(key)) return ERROR_SUCCESS;
  // CloseHandle takes other kinds of handle as well, so the handle must first prove to be a
  // registry key's.
  if (!kq::LookupHandleOf<RegistryKey>(key)) return ERROR_INVALID_HANDLE;
  return CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
