/*
 * Ties each stock class name, the dialog class "#32770" among them, to the window procedure that
 * answers the messages of its windows.
 */
#include "platform/user/controls/stock_controls.h"
#include "platform/user/controls/stock_procedures.h"
#include "platform/user/dialog_manager.h"
#include "platform/user/window_object.h"

namespace kq {

void RegisterStockClasses() {
  AddClass("Button", ButtonProc);
  AddClass("Static", StaticProc);
  AddClass("Edit", EditProc);
  AddClass("msctls_progress32", ProgressProc);
  AddClass("SysListView32", ListViewProc);
  AddClass("#32770", DialogWindowProc);
}

}  // namespace kq
