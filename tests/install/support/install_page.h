// A progress page of the tests' own, as the wizard's will be: dialog 124
// with its status label 1020 and bar 1018, whose worker thread runs the
// installation steps from the setup state and ends the page with their
// result, showing the shared error text first when they fail.
#pragma once

#include "platform/user/window.h"

namespace kqtest {

constexpr int kInstallPage = 124;
constexpr int kInstallPageBar = 1018;
constexpr int kInstallPageLabel = 1020;

// The page's result: what RunInstallSteps answered, or -1 when the page
// could not be shown.
intptr_t ShowInstallPage();

// The steps with no page, for a program that no one uses.
int RunInstallStepsWithoutPage();

}  // namespace kqtest
