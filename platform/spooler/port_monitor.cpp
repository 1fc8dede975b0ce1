// The local port monitor's commands, reached through XcvDataW.
#include <cstring>
#include <memory>
#include <string>

#include "platform/spooler/spooler_admin.h"
#include "platform/spooler/spooler_call.h"
#include "platform/spooler/spooler_faults.h"
#include "platform/spooler/spooler_store.h"

namespace {

// The monitor's answer to "AddPort".
DWORD AddPort(const BYTE* input, DWORD input_size) {
  if (!input || input_size < sizeof(WCHAR) || input_size % sizeof(WCHAR) != 0) {
    return ERROR_INVALID_PARAMETER;
  }
  std::u16string name(input_size / sizeof(WCHAR), u'\0');
  std::memcpy(name.data(), input, input_size);
  // The size must be the name's with its terminator, and nothing more.
  if (name.back() != u'\0' || name.find(u'\0') != name.size() - 1) return ERROR_INVALID_PARAMETER;
  name.pop_back();
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  return kq::ChangeSpooler([&name](kq::SpoolerStore& store) { return store.AddPort(name); });
}

}  // namespace

BOOL XcvDataW(HANDLE monitor, LPCWSTR data_name, const BYTE* input, DWORD input_size,
              BYTE* /*output*/, DWORD /*output_size*/, LPDWORD output_needed, LPDWORD status) {
  const std::shared_ptr<kq::PrinterHandle> open = kq::LookupHandleOf<kq::PrinterHandle>(monitor);
  if (!open || open->kind != kq::PrinterHandle::Kind::kPortMonitor) {
    return kq::FailSpoolerCall(ERROR_INVALID_HANDLE);
  }
  if (!data_name || !status) return kq::FailSpoolerCall(ERROR_INVALID_PARAMETER);
  if (output_needed) *output_needed = 0;
  // An injected failure is the monitor's answer; the call itself succeeds.
  if (const DWORD injected = kq::InjectedSpoolerFailure("XcvDataW")) {
    *status = injected;
    return TRUE;
  }
  *status = std::u16string_view(data_name) == u"AddPort" ? AddPort(input, input_size)
                                                         : ERROR_INVALID_PARAMETER;
  return TRUE;
}
