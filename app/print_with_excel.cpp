// The Excel route: the spreadsheet opens the workbook read-only and prints
// it to the default printer, then quits without saving.
#include "app/application_object.h"
#include "app/automation_call.h"
#include "app/automation_values.h"
#include "app/excel_interfaces.h"
#include "app/office_results.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "app/version_rule.h"

namespace {

// The neutral locale, for the calls here that take one.
constexpr LCID kLocale = 0;

class ExcelPrint {
 public:
  explicit ExcelPrint(ExcelApplication* application) : application_(application) {}

  // Everything after the application's creation; failures raise.
  int Run(LPCWSTR source);

  // The handler's part: quits, where the run got that far.
  void CleanUpAfterFailure();

 private:
  void Quit() { Call(application_, &ExcelApplicationVtbl::Quit, kLocale); }

  // Borrowed: the caller's ComPtr owns the application and must outlive this object.
  ExcelApplication* const application_;
  ComPtr<ExcelWorkbooks> workbooks_;
  ComPtr<ExcelWorkbook> workbook_;
  // Stays false until the version check has passed, so a failure before that makes the handler
  // skip the quit.
  bool quit_on_failure_ = false;
};

int ExcelPrint::Run(LPCWSTR source) {
  OwnedBstr version;
  Call(application_, &ExcelApplicationVtbl::get_Version, kLocale, version.Receive());
  // Checked before the workbook is opened: an "xlsx" file on a release that cannot read it ends
  // here with -39.
  if (IsNewFormatOnOldRelease(BstrText(version.get()), source,
                              {u"xlsx", u"xltx", u"xlsm", u"xlsb", u"xlam", u"xltm"})) {
    Quit();
    return kExcelOldRelease;
  }
  // From here on a failure that raises leaves the quit to the handler; the early returns quit for
  // themselves.
  quit_on_failure_ = true;

  VARIANT_BOOL visible = VARIANT_FALSE;
  Call(application_, &ExcelApplicationVtbl::get_Visible, kLocale, &visible);
  if (visible != VARIANT_FALSE) {
    Call(application_, &ExcelApplicationVtbl::put_Visible, VARIANT_FALSE, kLocale);
  }
  // The window is hidden, so a prompt would wait for an answer that nobody can give.
  Call(application_, &ExcelApplicationVtbl::put_DisplayAlerts, VARIANT_FALSE, kLocale);

  Call(application_, &ExcelApplicationVtbl::get_Workbooks, kLocale, workbooks_.Receive());
  const OwnedBstr file(source);
  VARIANT no = FalseArgument();
  VARIANT read_only = TrueArgument();
  VARIANT m = MissingArgument();
  // The second argument declines the update of links to other files, the third asks for read-only;
  // the other optional ones are left to the application's defaults.
  Call(Require(workbooks_), &ExcelWorkbooksVtbl::Open, file.get(), &no, &read_only,  //
       &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, kLocale, workbook_.Receive());
  // A call that did not fail may still leave no workbook, which gets its own result, -37, instead
  // of the general -38.
  if (!workbook_) {
    Quit();
    return kExcelNoWorkbook;
  }

  // With no range, copy count or printer given, the application's defaults apply: the whole
  // workbook, once.
  Call(workbook_.get(), &ExcelWorkbookVtbl::PrintOut, m, m, m, m, m, m, m, m, kLocale);
  // Alerts must be off at the quit, or a workbook that counts as changed could bring up the
  // question whether to save it.
  Call(application_, &ExcelApplicationVtbl::put_DisplayAlerts, VARIANT_FALSE, kLocale);
  Quit();
  return kConversionSucceeded;
}

void ExcelPrint::CleanUpAfterFailure() {
  try {
    // An error raised by this quit is swallowed, so that the caller still returns `kExcelFailed`.
    if (quit_on_failure_) Quit();
  } catch (...) {
  }
}

}  // namespace

int PrintWithExcel(LPCWSTR source) {
  // Declared before `print` and outside the try block, so the application is still held when the
  // handler quits it.
  ComPtr<ExcelApplication> application;
  if (FAILED(CreateApplicationObject(u"Excel.Application", ExcelApplication::kIid,
                                     application.ReceiveAny()))) {
    return kExcelNotCreated;
  }
  ExcelPrint print(application.get());
  try {
    return print.Run(source);
  } catch (...) {
    print.CleanUpAfterFailure();
    return kExcelFailed;
  }
}
