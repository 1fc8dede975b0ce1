// The converter's own result codes. 0 is success and positive results are
// Windows error codes; the routes add their own negative bands.
#pragma once

constexpr int kConversionSucceeded = 0;
constexpr int kBadInput = -1;  // also an extension without a route, or a route not built yet
constexpr int kPrinterSwitchTimedOut = -2;
constexpr int kMutexWaitFailed = -5;
