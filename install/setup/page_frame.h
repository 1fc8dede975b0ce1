// What every wizard page does as it opens and as it ends: it opens where
// the page before it was left (the first pages centre themselves) with the
// focus on its default button, and it records where it was as it ends.
#pragma once

#include "platform/user/dialog_box.h"

namespace kq_setup {

enum class PagePlace { kAtPagePosition, kCentred };

void OpenPage(HWND page, int default_button, PagePlace place);

// Records the page's rectangle as the page position, then ends the page.
void EndPage(HWND page, INT_PTR result);

// What a page answers for a message it does not handle itself.
INT_PTR PageDefault(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// Asks whether to quit setup; true for Yes.
bool ConfirmQuit(HWND page);

}  // namespace kq_setup
