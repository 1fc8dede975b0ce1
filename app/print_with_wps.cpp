// The WPS route: the WPS writer opens the document read-only and prints it
// to the default printer, then quits without saving.
#include "app/application_object.h"
#include "app/automation_call.h"
#include "app/automation_values.h"
#include "app/office_results.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "app/wps_interfaces.h"

namespace {

// The format the writer is told to open the document in.
constexpr LONG kOpenFormat = 50001;

class WpsPrint {
 public:
  explicit WpsPrint(WpsApplication* application) : application_(application) {}

  // Everything after the application's creation; failures raise.
  int Run(LPCWSTR source);

 private:
  void Quit();

  WpsApplication* const application_;
  ComPtr<WpsDocuments> documents_;
  ComPtr<WpsDocument> document_;
};

int WpsPrint::Run(LPCWSTR source) {
  VARIANT_BOOL visible = VARIANT_FALSE;
  Call(application_, &WpsApplicationVtbl::get_Visible, &visible);
  if (visible == VARIANT_TRUE) Call(application_, &WpsApplicationVtbl::put_Visible, VARIANT_FALSE);

  Call(application_, &WpsApplicationVtbl::get_Documents, documents_.Receive());
  OwnedVariant file;
  file.SetText(source);
  VARIANT read_only = TrueArgument();
  VARIANT format = LongArgument(kOpenFormat);
  VARIANT m = MissingArgument();
  Call(Require(documents_), &WpsDocumentsVtbl::Open, file.get(), &m, &read_only,  //
       &m, &m, &m, &m, &m, &m, &format, &m, &m, &m, &m, &m, &m, document_.Receive());
  if (!document_) {
    Quit();
    return kWpsNoDocument;
  }

  Call(document_.get(), &WpsDocumentVtbl::PrintOut,  //
       &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m);
  Quit();
  return kConversionSucceeded;
}

void WpsPrint::Quit() {
  VARIANT no_save = NoSaveArgument();
  VARIANT m = MissingArgument();
  Call(application_, &WpsApplicationVtbl::Quit, &no_save, &m, &m);
}

}  // namespace

int PrintWithWps(LPCWSTR source) {
  ComPtr<WpsApplication> application;
  if (FAILED(CreateApplicationObjectA("WPS.Application", WpsApplication::kIid,
                                      application.ReceiveAny()))) {
    return kWpsNotCreated;
  }
  WpsPrint print(application.get());
  try {
    return print.Run(source);
  } catch (...) {
    return kWpsFailed;
  }
}
