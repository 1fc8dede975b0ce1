// Building blocks of the Office applications' interfaces, declared in COM's
// C shape (com_interfaces.h): a table of functions, each taking the object
// first, whose position in the table (its slot) is what the application
// answers to. Every interface used here extends IDispatch, so its own
// methods begin at slot 7; the slots a route never calls are kept as
// placeholders, and a static_assert pins each used slot to its number.
#pragma once

#include <cstddef>

#include "platform/com/com.h"

// Slots 0 to 6, with the object's own type as `self`, so that a call
// needs no cast.
using kq::DispatchMethods;

// Slots that no route calls.
template <size_t Count>
struct UnusedSlots {
  void* slots[Count];
};

#define KQ_VTABLE_SLOT(vtable, member, slot)                    \
  static_assert(offsetof(vtable, member) == (slot) * sizeof(void*), \
                #vtable "::" #member " must sit in slot " #slot)
