// The Visio route: the drawing program opens the drawing read-only, prints
// all of it to the default printer, closes it and quits.
#include "app/application_object.h"
#include "app/automation_call.h"
#include "app/automation_values.h"
#include "app/office_results.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "app/visio_interfaces.h"

namespace {

constexpr SHORT kOpenReadOnly = 2;
constexpr SHORT kAllPages = 0;

class VisioPrint {
 public:
  explicit VisioPrint(VisioApplication* application) : application_(application) {}

  // Everything after the application's creation; failures raise.
  int Run(LPCWSTR source);

 private:
  void Quit() { Call(application_, &VisioApplicationVtbl::Quit); }

  VisioApplication* const application_;
  ComPtr<VisioDocuments> documents_;
  ComPtr<VisioDocument> document_;
};

int VisioPrint::Run(LPCWSTR source) {
  SHORT visible = 0;
  Call(application_, &VisioApplicationVtbl::get_Visible, &visible);
  if (visible != 0) Call(application_, &VisioApplicationVtbl::put_Visible, SHORT{0});

  Call(application_, &VisioApplicationVtbl::get_Documents, documents_.Receive());
  const OwnedBstr file(source);
  Call(Require(documents_), &VisioDocumentsVtbl::OpenEx, file.get(), kOpenReadOnly,
       document_.Receive());
  if (!document_) {
    Quit();
    return kVisioNoDocument;
  }

  // The drawing is closed whether or not it printed.
  const OwnedBstr none(u"");
  const HRESULT printed = TryCall(document_.get(), &VisioDocumentVtbl::Print, kAllPages,
                                  LONG{0} /* from page */, LONG{0} /* to page */,
                                  SHORT{0} /* scale to paper */, none.get() /* printer */,
                                  SHORT{0} /* to a file */, none.get() /* file name */,
                                  LONG{1} /* copies */, SHORT{0} /* collate */,
                                  SHORT{0} /* colours as black */);
  Call(document_.get(), &VisioDocumentVtbl::Close);
  if (FAILED(printed)) throw AutomationError{printed, VisioDocument::kIid};
  Quit();
  return kConversionSucceeded;
}

}  // namespace

int PrintWithVisio(LPCWSTR source) {
  ComPtr<VisioApplication> application;
  if (FAILED(CreateApplicationObject(u"Visio.Application", VisioApplication::kIid,
                                     application.ReceiveAny()))) {
    return kVisioNotCreated;
  }
  VisioPrint print(application.get());
  try {
    return print.Run(source);
  } catch (...) {
    return kVisioFailed;
  }
}
