// Failures a test injects into spooler calls through the machine's
// settings: `fail.<Function> = <count|always> <error>` makes that call fail
// with the error, before it changes anything, `count` times in all or
// always. The count is kept machine-wide in the root's store "fail-counts",
// one `FUNCTION USED` line each, so that every process of the machine
// shares it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/windows_types.h"
#include "platform/machine/setting_forms.h"

namespace kq {

// A call that a fail.FUNCTION setting makes fail, and what it then does not
// do.
struct SpoolerFailurePoint {
  std::string_view function;
  std::string_view effect;
};
const SpoolerFailurePoint* SpoolerFailurePoints();
size_t SpoolerFailurePointCount();

// The failure-count store's text and its reading; false with a message
// naming the line for anything else.
bool ParseFailureCounts(std::string_view text, std::map<std::string, DWORD>* counts,
                        std::string* error);
std::string FailureCountsText(const std::map<std::string, DWORD>& counts);

// Forgets how many of `function`'s counted failures were used, so that a
// failure set again counts from the start; false with a message when the
// store cannot be read or written.
bool ForgetFailureCount(std::string_view function, std::string* error);

// The error injected into this call of `function` (as named in the
// settings), or ERROR_SUCCESS when it is to run. A counted failure is
// counted under the store's lock; a store that cannot be read is never
// written over and fails the call with RPC_S_SERVER_UNAVAILABLE.
DWORD InjectedSpoolerFailure(std::string_view function);

}  // namespace kq
