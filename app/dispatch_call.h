// Late-bound calls through IDispatch::Invoke, by dispatch identifier. A
// failed call raises an AutomationError for IDispatch.
#pragma once

#include <array>
#include <cstddef>

#include "app/automation_values.h"
#include "platform/com/com.h"

void GetProperty(IDispatch* object, DISPID member, OwnedVariant* value);
void PutProperty(IDispatch* object, DISPID member, VARIANT value);

// `arguments` hold `count` values, the last first, as DISPPARAMS wants them.
void InvokeMethod(IDispatch* object, DISPID member, VARIANT* reversed_arguments, UINT count,
                  OwnedVariant* result);

// Calls a method with its arguments in their declared order.
template <size_t Count>
void CallMethod(IDispatch* object, DISPID member, const std::array<VARIANT, Count>& arguments,
                OwnedVariant* result) {
  std::array<VARIANT, Count> reversed;
  for (size_t i = 0; i < Count; ++i) reversed[i] = arguments[Count - 1 - i];
  InvokeMethod(object, member, reversed.data(), Count, result);
}

// VT_BOOL and true.
bool IsTrue(const VARIANT& value);
