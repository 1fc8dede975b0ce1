// kq-machine dump and transcript: the machine's state as sorted text, for
// tests and users to compare.
#include <dirent.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/drives.h"
#include "platform/files/file_system.h"
#include "platform/files/windows_path.h"
#include "platform/kq-machine/commands.h"
#include "platform/kq-machine/refusal.h"
#include "platform/machine/file_io.h"
#include "platform/machine/store_file.h"
#include "platform/machine/transcript.h"
#include "platform/spooler/spooler_store.h"
#include "platform/text/wide_case.h"
#include "platform/text/wide_text.h"

namespace kq_machine {
namespace {

// The first 12 hex digits of the file's SHA-256.
std::string ShortDigest(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // A file that cannot be opened shows "?" for its digest, so one such file does not end the
  // listing.
  if (!input || !context || !EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr)) return "?";
  std::vector<char> chunk(1 << 16);
  // The last read usually comes up short and puts the stream in a failed state, yet its bytes
  // still count. The update therefore follows every read and takes gcount, not the chunk size. An
  // empty file makes one pass with 0 bytes.
  while (input) {
    input.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    EVP_DigestUpdate(context.get(), chunk.data(), static_cast<size_t>(input.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  // Six bytes at two digits each make the 12 digits; a byte 0xAF adds "a" and then "f".
  for (unsigned i = 0; i < 6 && i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

// One line per file and folder below `host`, its Windows form `windows`.
void ListFolder(const std::string& host, const std::string& windows,
                std::vector<std::pair<std::u16string, std::string>>* lines) {
  std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(host.c_str()), ::closedir);
  // A folder that cannot be opened adds no lines for its contents; its own line was already added
  // by the caller.
  if (!directory) return;
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string child_host = host + "/" + name;
    const std::string child_windows = windows + "\\" + name;
    struct stat status;
    // lstat describes a link itself instead of what it points to, so a link to a folder is not
    // taken for a folder and the recursion cannot run in a circle through it. An entry that has
    // vanished since readdir is passed over.
    if (::lstat(child_host.c_str(), &status) != 0) continue;
    // The owner's write permission on the host stands for the read-only attribute.
    const bool read_only = (status.st_mode & S_IWUSR) == 0;
    std::string line = child_windows;
    if (S_ISDIR(status.st_mode)) {
      // A folder's line is its path and "D", or "DR" when read-only. A file's has size, "A" or
      // "AR", and digest, as in "C:\a.txt 12 AR" followed by the 12 digits.
      line += " D" + std::string(read_only ? "R" : "");
    } else {
      line += " " + std::to_string(status.st_size) + " A" + (read_only ? "R" : "") + " " +
              ShortDigest(child_host);
    }
    // The upcased path is the sort key and the line keeps the name's own case, so "b.txt" sorts
    // between "A.txt" and "C.txt". A path that is not UTF-8 gets an empty key, which sorts ahead
    // of the rest.
    lines->emplace_back(kq::UpcaseName(kq::WideFromUtf8(child_windows).value_or(u"")), line);
    if (S_ISDIR(status.st_mode)) ListFolder(child_host, child_windows, lines);
  }
}

int DumpFiles() {
  std::vector<std::pair<std::u16string, std::string>> lines;
  for (const kq::Drive& drive : kq::MachineDrives()) {
    // The drive is passed as "C:" without a backslash because ListFolder puts one before each
    // name.
    ListFolder(kq::DriveHostFolder(drive.letter), std::string(1, drive.letter) + ":", &lines);
  }
  // readdir promises no order, so the lines of all drives are gathered before anything is printed.
  // Equal keys, such as two names that differ only in case, fall back to comparing the lines
  // themselves, which keeps the output repeatable.
  std::sort(lines.begin(), lines.end());
  for (const auto& [key, line] : lines) std::printf("%s\n", line.c_str());
  return kSuccess;
}

int DumpSpooler() {
  kq::SpoolerStore store;
  std::string error;
  if (kq::ReadSpooler(&store, &error) != ERROR_SUCCESS) return Refuse(error);
  std::fputs(store.Text().c_str(), stdout);
  return kSuccess;
}

}  // namespace

int RunDump(const std::vector<std::string>& operands) {
  bool registry = false, spooler = false, files = false;
  for (const std::string& operand : operands) {
    if (operand == "--registry") {
      registry = true;
    } else if (operand == "--spooler") {
      spooler = true;
    } else if (operand == "--files") {
      files = true;
    } else {
      return UsageError("'dump' takes --registry, --spooler and --files");
    }
  }
  // No option at all means every section, which is also why an unknown word is refused above and
  // not ignored.
  if (!registry && !spooler && !files) registry = spooler = files = true;
  std::string error;
  if (!CheckMachineStores(&error)) return Refuse(error);
  // A section is headed when more than one is shown.
  const bool headed = registry + spooler + files > 1;
  if (registry) {
    if (headed) std::printf("# registry\n");
    // The heading leaves the buffer before RunReg starts, so it stays ahead of the registry text
    // by whatever route that is written.
    std::fflush(stdout);
    // A section that fails ends the dump with its status, and the sections after it are not
    // printed.
    if (const int status = RunReg({"dump"})) return status;
  }
  if (spooler) {
    if (headed) std::printf("# spooler\n");
    if (const int status = DumpSpooler()) return status;
  }
  if (files) {
    if (headed) std::printf("# files\n");
    return DumpFiles();
  }
  return kSuccess;
}

int RunTranscript(const std::vector<std::string>& operands) {
  if (!operands.empty()) return UsageError("'transcript' takes no arguments");
  std::string path;
  std::string text;
  std::string error;
  if (!kq::MachineStorePath(kq::kTranscriptStore, &path, &error) ||
      !kq::ReadStore(path, 64 << 20, &text, &error)) {
    return Refuse(error);
  }
  // fwrite goes by the length, so a null character in the transcript would not cut the output
  // short as it would with fputs.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return kSuccess;
}

}  // namespace kq_machine
