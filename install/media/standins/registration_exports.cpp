// A shared object that stands in for an add-in with self-registration:
// DllRegisterServer creates a marker file beside it ("<its path>.registered")
// and DllUnregisterServer removes it, each answering S_OK. Built with
// KQ_REGISTRATION_FAILS, both answer E_FAIL and touch nothing, for tests of
// what calls them.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr int32_t kFailure = static_cast<int32_t>(0x80004005);  // E_FAIL

#ifndef KQ_REGISTRATION_FAILS
constexpr int32_t kSuccess = 0;  // S_OK

// Where this shared object was loaded from; empty when unknown.
std::string OwnPath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&OwnPath), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

std::string MarkerPath() {
  const std::string own = OwnPath();
  return own.empty() ? std::string() : own + ".registered";
}
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t DllRegisterServer() {
#ifdef KQ_REGISTRATION_FAILS
  return kFailure;
#else
  const std::string marker = MarkerPath();
  FILE* file = marker.empty() ? nullptr : std::fopen(marker.c_str(), "wb");
  if (!file) return kFailure;
  std::fclose(file);
  return kSuccess;
#endif
}

extern "C" __attribute__((visibility("default"))) int32_t DllUnregisterServer() {
#ifdef KQ_REGISTRATION_FAILS
  return kFailure;
#else
  const std::string marker = MarkerPath();
  if (marker.empty() || (::unlink(marker.c_str()) != 0 && ::access(marker.c_str(), F_OK) == 0)) {
    return kFailure;
  }
  return kSuccess;
#endif
}
