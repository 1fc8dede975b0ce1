// The ET route: the ET spreadsheet opens the workbook and prints one copy to
// the default printer, then quits. Unlike the other spreadsheet, it reports
// its failures in a band of its own, and quits after each of them once it
// was created.
#include "app/application_object.h"
#include "app/automation_call.h"
#include "app/automation_values.h"
#include "app/et_interfaces.h"
#include "app/office_results.h"
#include "app/route_results.h"
#include "app/routes.h"

namespace {

class EtPrint {
 public:
  explicit EtPrint(EtApplication* application) : application_(application) {}

  // Everything after the application's creation; failures raise.
  int Run(LPCWSTR source);

  // The handler's part: quits.
  void CleanUpAfterFailure();

 private:
  void Quit() { Call(application_, &EtApplicationVtbl::Quit); }

  EtApplication* const application_;
  ComPtr<EtWorkbooks> workbooks_;
  ComPtr<EtWorkbook> workbook_;
};

int EtPrint::Run(LPCWSTR source) {
  VARIANT_BOOL visible = VARIANT_FALSE;
  Call(application_, &EtApplicationVtbl::get_Visible, &visible);
  if (visible == VARIANT_TRUE) Call(application_, &EtApplicationVtbl::put_Visible, VARIANT_FALSE);

  Call(application_, &EtApplicationVtbl::get_Workbooks, workbooks_.Receive());
  OwnedVariant file;
  file.SetText(source);
  OwnedVariant file_argument;
  file_argument.CopyFrom(file.value());
  VARIANT m = MissingArgument();
  Call(Require(workbooks_), &EtWorkbooksVtbl::Open, file_argument.get(),  //
       &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, workbook_.Receive());
  if (!workbook_) {
    Quit();
    return kEtNoWorkbook;
  }

  VARIANT copies = LongArgument(1);
  Call(workbook_.get(), &EtWorkbookVtbl::PrintOut, &m, &m, &copies, &m, &m, &m, &m, &m);
  Quit();
  return kConversionSucceeded;
}

void EtPrint::CleanUpAfterFailure() {
  try {
    Quit();
  } catch (...) {
  }
}

}  // namespace

int PrintWithEt(LPCWSTR source) {
  ComPtr<EtApplication> application;
  if (FAILED(CreateApplicationObjectA("ET.Application", EtApplication::kIid,
                                      application.ReceiveAny()))) {
    return kEtNotCreated;
  }
  EtPrint print(application.get());
  try {
    return print.Run(source);
  } catch (...) {
    print.CleanUpAfterFailure();
    return kEtFailed;
  }
}
