// kq-machine reg: reads and writes the registry hives as the machine's
// administrator, past the access rules of the settings.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/kq-machine/commands.h"
#include "platform/kq-machine/refusal.h"
#include "platform/machine/setting_values.h"
#include "platform/machine/store_file.h"
#include "platform/registry/hive_file.h"
#include "platform/registry/registry_hive.h"
#include "platform/registry/registry_value_text.h"
#include "platform/text/wide_text.h"

namespace kq_machine {
namespace {

using kq::Hive;
using kq::QuoteForMessage;

// The key already carries the root key's own path inside the hive, so RunGet and RunSet pass it to
// the hive unchanged.
struct ValueAddress {
  Hive hive;
  std::u16string key;
  std::u16string name;
};

// Returns kSuccess with the address filled in, or the exit status of a message already printed,
// with the address untouched. Callers take any nonzero status as failure, so kSuccess has to stay
// zero.
int ParseAddress(const std::string& hive_word, const std::string& key_word,
                 const std::string& name_word, ValueAddress* address) {
  const std::optional<kq::RootKey> root = kq::ParseRootKeyName(hive_word);
  if (!root) {
    return UsageError("expected HKCU, HKLM or HKCR, found " + QuoteForMessage(hive_word));
  }
  const std::optional<std::u16string> key = kq::WideFromUtf8(key_word);
  if (!key || !kq::IsValidKeyPath(*key)) {
    return Refuse("bad key path " + QuoteForMessage(key_word));
  }
  // A root key may lie below the top of its hive. The separator goes in only between two non-empty
  // parts: root path A with key B gives A\B, while an empty part leaves the other as it is.
  std::u16string path(root->path);
  if (!path.empty() && !key->empty()) path += u'\\';
  path += *key;
  const std::optional<std::u16string> name = kq::WideFromUtf8(name_word);
  if (!name) return Refuse("bad value name " + QuoteForMessage(name_word));
  *address = {root->hive, std::move(path), *name};
  return kSuccess;
}

// What `reg set` takes and `reg get` prints: text for a string that ends in
// its terminator, a number for a 4-byte DWORD, else hex:01,ff.
std::optional<std::vector<BYTE>> ParseDataText(DWORD type, const std::string& text) {
  if (kq::IsStringType(type)) {
    const std::optional<std::u16string> wide = kq::WideFromUtf8(text);
    if (!wide) return std::nullopt;
    return kq::TerminatedData(*wide);
  }
  // A DWORD may also be given as raw bytes: "255" is parsed as a number, while "hex:01,ff" goes on
  // to the hex parser below. The upper bound of 0xFFFFFFFF keeps the cast to DWORD lossless.
  if (type == REG_DWORD && text.substr(0, 4) != "hex:") {
    const std::optional<uint64_t> number = kq::ParseWholeNumber(text, 0, 0xFFFFFFFF);
    if (!number) return std::nullopt;
    return kq::DwordData(static_cast<DWORD>(*number));
  }
  return kq::ParseHexText(text);
}

int RunGet(const std::vector<std::string>& operands) {
  // The action word is itself operands[0], so the count is one more than the values asked for.
  if (operands.size() != 4) return UsageError("'reg get' takes HIVE KEY NAME");
  ValueAddress address;
  if (const int status = ParseAddress(operands[1], operands[2], operands[3], &address)) {
    return status;
  }
  std::string path;
  std::string error;
  kq::RegistryHive hive;
  // Both calls fill the same error text, and the second runs only if the first succeeds, so the
  // message belongs to the step that failed.
  if (!kq::HiveFilePath(address.hive, &path, &error) || !kq::ReadHiveFile(path, &hive, &error)) {
    return Refuse(error);
  }
  const kq::RegistryValue* value = hive.FindValue(address.key, address.name);
  if (!value) {
    return Refuse("no value " + QuoteForMessage(operands[3]) + " under " +
                  std::string(kq::HiveLongName(address.hive)) + "\\" +
                  kq::Utf8FromWide(address.key));
  }
  // Written whole: a string value may hold NUL characters.
  const std::string line = kq::RegistryTypeName(value->type) + " " +
                           kq::ValueDataText(value->type, value->data, kq::Utf8FromWide) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return kSuccess;
}

// Checks every operand before it takes the lock or reads the hive, so a mistyped command leaves
// the stored hive untouched.
int RunSet(const std::vector<std::string>& operands) {
  if (operands.size() != 6) return UsageError("'reg set' takes HIVE KEY NAME TYPE DATA");
  ValueAddress address;
  if (const int status = ParseAddress(operands[1], operands[2], operands[3], &address)) {
    return status;
  }
  const std::optional<DWORD> type = kq::ParseRegistryTypeName(operands[4]);
  if (!type) return Refuse("unknown value type " + QuoteForMessage(operands[4]));
  std::optional<std::vector<BYTE>> data = ParseDataText(*type, operands[5]);
  if (!data) {
    return Refuse("bad data " + QuoteForMessage(operands[5]) + " for " + operands[4] +
                  ": expected text for REG_SZ and REG_EXPAND_SZ, a number for REG_DWORD, "
                  "else hex:01,ff");
  }

  std::string path;
  std::string error;
  if (!kq::HiveFilePath(address.hive, &path, &error)) return Refuse(error);
  // Held until the function returns, across reading, changing and writing. Without it, two runs
  // could read the same hive and the later write would drop the value the earlier one had set.
  kq::StoreLock lock(path);
  kq::RegistryHive hive;
  if (!lock.held(&error) || !kq::ReadHiveFile(path, &hive, &error)) return Refuse(error);
  hive.CreateKey(address.key);
  hive.SetValue(address.key, kq::RegistryValue{address.name, *type, std::move(*data)});
  // The hive is written back whole; up to here the new value exists only in this process's copy.
  // Any result other than kWritten ends as a refusal.
  if (kq::WriteHiveFile(address.hive, path, hive, &error) != kq::HiveWrite::kWritten) {
    return Refuse(error);
  }
  return kSuccess;
}

int RunRegDump(const std::vector<std::string>& operands) {
  if (operands.size() > 2) return UsageError("'reg dump' takes at most a HIVE");
  // Without an operand both hives are dumped, the user's first; a HIVE operand replaces the list
  // with that one.
  std::vector<Hive> hives = {Hive::kCurrentUser, Hive::kLocalMachine};
  if (operands.size() == 2) {
    const std::optional<Hive> hive = kq::ParseHiveName(operands[1]);
    if (!hive) return UsageError("expected HKCU or HKLM, found " + QuoteForMessage(operands[1]));
    hives = {*hive};
  }
  // Each hive is printed before the next is read, so a failure on the second still leaves the
  // first on standard output, although the command ends as refused.
  for (size_t i = 0; i < hives.size(); ++i) {
    std::string path;
    std::string error;
    kq::RegistryHive hive;
    if (!kq::HiveFilePath(hives[i], &path, &error) || !kq::ReadHiveFile(path, &hive, &error)) {
      return Refuse(error);
    }
    std::printf("%s%s", i == 0 ? "" : "\n", hive.Text(hives[i]).c_str());
  }
  return kSuccess;
}

}  // namespace

// Passes the operands on with the action word still in front, which is why the handlers index
// their own from 1. No operands at all gives an empty action and so the usage error.
int RunReg(const std::vector<std::string>& operands) {
  const std::string action = operands.empty() ? "" : operands[0];
  if (action == "get") return RunGet(operands);
  if (action == "set") return RunSet(operands);
  if (action == "dump") return RunRegDump(operands);
  return UsageError("'reg' takes get, set or dump");
}

}  // namespace kq_machine
