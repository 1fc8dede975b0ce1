// Dialog 100, one control of each stock kind, for the tests of windows and
// of the scripted user; also the program `dialog-demo`, which shows it and
// exits with its result.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user/dialog_box.h"
#include "platform/user/resources.h"

namespace kqtest {

constexpr int kDemoDialog = 100;
constexpr char kDemoTitle[] = "Demo dialog";
enum DemoControl {
  kDemoEdit = 10,
  kDemoCheck = 11,
  kDemoOwnerDraw = 12,
  kDemoGroup = 13,
  kDemoLabel = 14,
  kDemoIcon = 15,
  kDemoBitmap = 16,
  kDemoLog = 17,  // multi-line, read-only
  kDemoProgress = 18,
  kDemoList = 19,  // three rows
  kDemoHidden = 20,
  kDemoApply = 21,
};
constexpr int kDemoIconResource = 201;
constexpr int kDemoBitmapResource = 202;

// The table that holds dialog 100 and its images.
const kq::ProgramResources& DemoResources();

// What the dialog saw, one line a notice: "command ID", "click ROW
// selected ROW" (a list row click), "dialog click", "draw ID STATE",
// "colour ID" (WM_CTLCOLORSTATIC); on OK also "edit TEXT" and "check 0|1".
class DemoObserver {
 public:
  void Note(const std::string& line);
  std::vector<std::string> Seen();
  bool Saw(const std::string& line);

  // Called at the end of WM_INITDIALOG.
  std::function<void(HWND dialog)> on_init;

 private:
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

// The dialog's procedure; the parameter of DialogBoxParamA is a
// DemoObserver, or 0.
INT_PTR DemoDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Shows dialog 100 from this process's resources.
INT_PTR ShowDemoDialog(DemoObserver* observer, HWND owner = nullptr);

}  // namespace kqtest
