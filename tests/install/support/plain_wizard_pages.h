// The wizard's eleven pages as plain templates of the tests' own: each
// page's controls with their ids, stock push buttons in place of skinned
// ones and no pictures, so that the page procedures and their road can be
// driven as a user drives them.
#pragma once

#include "platform/user/window.h"

namespace kqtest {

void RegisterPlainWizardPages(HINSTANCE instance);

}  // namespace kqtest
