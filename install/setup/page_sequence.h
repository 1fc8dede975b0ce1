// The wizard's road through its pages, from the welcome page to the
// success or interrupted page.
#pragma once

#include "platform/user/window.h"

namespace kq_setup {

// Shows the pages of the program's instance one after another, as their
// results lead, until the last one has closed. A result the road does not
// name leads to the interrupted page; when that page cannot open either,
// the road ends.
void RunPageSequence(HINSTANCE instance);

}  // namespace kq_setup
