/*
 * Turns a window into readable text: one line for the window itself, then an indented line for
 * each child control, with further lines for list view rows. DescribeWindow copies the title and
 * the child list under the window lock and lets go of it. It then visits each child, and StateOf
 * asks the control by message for what the window fields don't hold. The lock is taken afresh for
 * each window, so the text may mix moments if windows change meanwhile.
 */
#include "platform/user/window_description.h"

#include "platform/user/controls/stock_controls.h"
#include "platform/user/window_object.h"

namespace kq {
namespace {

// A line feed becomes the two characters \n and a carriage return is dropped, so text with CR LF
// inside still takes one output line.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\n') {
      quoted += "\\n";
    } else if (c != '\r') {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// Each word brings its own leading space, so the result can follow the quoted text directly and is
// empty when there is nothing to tell.
std::string StateOf(HWND control, const Window& window) {
  std::string state;
  const auto add = [&state](const std::string& word) { state += " " + word; };
  DWORD style;
  bool focused;
  {
    // Only the copying is locked: SendMessageA below runs the control's procedure, which must not
    // happen with the window lock held.
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    style = window.style;
    focused = window.queue->focus == control;
  }
  if (!(style & WS_VISIBLE)) add("hidden");
  if (style & WS_DISABLED) add("disabled");
  if (focused) add("focused");
  if (window.class_name == "Button") {
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
      add(SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "unchecked");
    }
    if (type == BS_DEFPUSHBUTTON) add("default");
  } else if (window.class_name == "msctls_progress32") {
    add("at " + std::to_string(SendMessageA(control, PBM_GETPOS, 0, 0)));
  } else if (window.class_name == "SysListView32") {
    const LRESULT rows = SendMessageA(control, LVM_GETITEMCOUNT, 0, 0);
    add(std::to_string(rows) + " rows");
    for (LRESULT row = 0; row < rows; ++row) {
      char text[128];
      LVITEMA item{};
      // The zeroed item leaves iSubItem at 0, so the first column is read. The buffer holds 127
      // characters and the terminator.
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(control, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
      const bool selected = SendMessageA(control, LVM_GETITEMSTATE, row, LVIS_SELECTED);
      state +=
          "\n      row " + std::to_string(row) + " " + Quoted(text) + (selected ? " selected" : "");
    }
  }
  return state;
}

}  // namespace

std::string DescribeWindow(HWND handle) {
  const std::shared_ptr<Window> window = FindWindowObject(handle);
  if (!window) return "(no window)\n";
  std::string text;
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    text = window->is_message_box ? "message box "
           : window->dialog_id    ? "dialog " + std::to_string(window->dialog_id) + " "
                                  : "window ";
    text += Quoted(window->text) + "\n";
    children = window->children;
  }
  // The loop walks a copy of the list without the lock, so a child may be gone by now and is then
  // passed over.
  for (HWND child : children) {
    const std::shared_ptr<Window> control = FindWindowObject(child);
    if (!control) continue;
    std::string control_text;
    int id;
    {
      std::lock_guard<std::recursive_mutex> lock(WindowLock());
      control_text = control->text;
      id = control->id;
    }
    text += "  " + std::to_string(id) + " " + control->class_name + " " + Quoted(control_text) +
            StateOf(child, *control) + "\n";
  }
  return text;
}

}  // namespace kq
