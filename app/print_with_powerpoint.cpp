// The PowerPoint route: holding "KVBC_PPT_SINGLE", the presentation program
// opens the presentation read-only, without a window, and prints it to the
// default printer in the foreground, then quits.
#include "app/application_object.h"
#include "app/automation_call.h"
#include "app/automation_values.h"
#include "app/library_start.h"
#include "app/office_results.h"
#include "app/powerpoint_interfaces.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "app/version_rule.h"
#include "platform/core/named_mutex.h"

namespace {

constexpr LONG kTriStateTrue = -1;
constexpr LONG kTriStateFalse = 0;
constexpr INT kWholePresentation = -1;  // as the first and the last slide

class PowerPointPrint {
 public:
  explicit PowerPointPrint(PowerPointApplication* application) : application_(application) {}

  // Everything after the application's creation; failures raise.
  int Run(LPCWSTR source);

  // The handler's part: puts the print option back and quits, where the run
  // got that far.
  void CleanUpAfterFailure();

 private:
  void Quit() { Call(application_, &PowerPointApplicationVtbl::Quit); }
  void RestorePrintInBackground();

  PowerPointApplication* const application_;
  ComPtr<PowerPointPresentations> presentations_;
  ComPtr<PowerPointPresentation> presentation_;
  ComPtr<PowerPointPrintOptions> options_;
  bool quit_on_failure_ = false;
  bool background_changed_ = false;
  LONG saved_background_ = kTriStateFalse;
};

int PowerPointPrint::Run(LPCWSTR source) {
  OwnedBstr version;
  Call(application_, &PowerPointApplicationVtbl::get_Version, version.Receive());
  if (IsNewFormatOnOldRelease(BstrText(version.get()), source,
                              {u"pptx", u"potx", u"pptm", u"ppsx", u"ppsm", u"potm", u"ppam"})) {
    Quit();
    return kPowerPointOldRelease;
  }
  quit_on_failure_ = true;

  Call(application_, &PowerPointApplicationVtbl::get_Presentations, presentations_.Receive());
  const OwnedBstr file(source);
  Call(Require(presentations_), &PowerPointPresentationsVtbl::Open, file.get(),
       kTriStateTrue /* read-only */, kTriStateFalse /* untitled */,
       kTriStateFalse /* with a window */, presentation_.Receive());
  if (!presentation_) {
    Quit();
    return kPowerPointNoPresentation;
  }

  // Printing in the background would let the quit cut the print short.
  Call(presentation_.get(), &PowerPointPresentationVtbl::get_PrintOptions, options_.Receive());
  Call(Require(options_), &PowerPointPrintOptionsVtbl::get_PrintInBackground,
       &saved_background_);
  background_changed_ = true;
  Call(options_.get(), &PowerPointPrintOptionsVtbl::put_PrintInBackground, kTriStateFalse);

  const OwnedBstr no_print_file(u"");
  Call(presentation_.get(), &PowerPointPresentationVtbl::PrintOut, kWholePresentation,
       kWholePresentation, no_print_file.get(), 1 /* copy */, kTriStateFalse /* collate */);
  RestorePrintInBackground();
  Quit();
  return kConversionSucceeded;
}

void PowerPointPrint::CleanUpAfterFailure() {
  try {
    if (background_changed_) RestorePrintInBackground();
  } catch (...) {
  }
  try {
    if (quit_on_failure_) Quit();
  } catch (...) {
  }
}

// The user's own setting: it goes back even when the print failed.
void PowerPointPrint::RestorePrintInBackground() {
  background_changed_ = false;
  Call(options_.get(), &PowerPointPrintOptionsVtbl::put_PrintInBackground, saved_background_);
}

int PrintHoldingMutex(LPCWSTR source) {
  ComPtr<PowerPointApplication> application;
  if (FAILED(CreateApplicationObject(u"PowerPoint.Application", PowerPointApplication::kIid,
                                     application.ReceiveAny()))) {
    return kPowerPointNotCreated;
  }
  PowerPointPrint print(application.get());
  try {
    return print.Run(source);
  } catch (...) {
    print.CleanUpAfterFailure();
    return kPowerPointFailed;
  }
}

}  // namespace

int PrintWithPowerPoint(LPCWSTR source) {
  const HANDLE mutex = PowerPointMutex();
  // An abandoned mutex is ours all the same, and must be released as well.
  const DWORD wait = WaitForSingleObject(mutex, INFINITE);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return kMutexWaitFailed;
  const int result = PrintHoldingMutex(source);
  ReleaseMutex(mutex);
  return result;
}
