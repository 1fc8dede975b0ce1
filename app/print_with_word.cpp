// The Word route: the word processor opens the document read-only and prints
// it to the default printer, in the foreground, then quits without saving.
#include "app/application_object.h"
#include "app/automation_call.h"
#include "app/automation_values.h"
#include "app/office_results.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "app/version_rule.h"
#include "app/word_interfaces.h"

namespace {

constexpr LONG kNoAlerts = 0;

class WordPrint {
 public:
  explicit WordPrint(WordApplication* application) : application_(application) {}

  // Everything after the application's creation; failures raise.
  int Run(LPCWSTR source);

  // The handler's part: puts the print option back and quits, where the run
  // got that far.
  void CleanUpAfterFailure();

 private:
  void Quit();
  void RestorePrintBackground();

  WordApplication* const application_;
  ComPtr<WordDocuments> documents_;
  ComPtr<WordDocument> document_;
  ComPtr<WordOptions> options_;
  bool quit_on_failure_ = false;
  bool background_changed_ = false;
  VARIANT_BOOL saved_background_ = VARIANT_FALSE;
};

int WordPrint::Run(LPCWSTR source) {
  OwnedBstr version;
  Call(application_, &WordApplicationVtbl::get_Version, version.Receive());
  if (IsNewFormatOnOldRelease(BstrText(version.get()), source,
                              {u"docx", u"dotx", u"docm", u"dotm"})) {
    Quit();
    return kWordOldRelease;
  }
  quit_on_failure_ = true;

  VARIANT_BOOL visible = VARIANT_FALSE;
  Call(application_, &WordApplicationVtbl::get_Visible, &visible);
  if (visible != VARIANT_FALSE) {
    Call(application_, &WordApplicationVtbl::put_Visible, VARIANT_FALSE);
  }
  Call(application_, &WordApplicationVtbl::put_DisplayAlerts, kNoAlerts);

  Call(application_, &WordApplicationVtbl::get_Documents, documents_.Receive());
  OwnedVariant file;
  file.SetText(source);
  VARIANT no = FalseArgument();
  VARIANT read_only = TrueArgument();
  VARIANT m = MissingArgument();
  Call(Require(documents_), &WordDocumentsVtbl::Open, file.get(), &no, &read_only,  //
       &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, document_.Receive());
  if (!document_) {
    Quit();
    return kWordNoDocument;
  }

  // Printing in the background would let the quit cut the print short.
  Call(application_, &WordApplicationVtbl::get_Options, options_.Receive());
  Call(Require(options_), &WordOptionsVtbl::get_PrintBackground, &saved_background_);
  background_changed_ = true;
  Call(options_.get(), &WordOptionsVtbl::put_PrintBackground, VARIANT_FALSE);

  Call(application_, &WordApplicationVtbl::PrintOut, &no,  //
       &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m, &m);
  RestorePrintBackground();
  Call(application_, &WordApplicationVtbl::put_DisplayAlerts, kNoAlerts);
  Quit();
  return kConversionSucceeded;
}

void WordPrint::CleanUpAfterFailure() {
  try {
    if (background_changed_) RestorePrintBackground();
  } catch (...) {
  }
  try {
    if (quit_on_failure_) Quit();
  } catch (...) {
  }
}

void WordPrint::Quit() {
  VARIANT no_save = NoSaveArgument();
  VARIANT m = MissingArgument();
  Call(application_, &WordApplicationVtbl::Quit, &no_save, &m, &m);
}

// The user's own setting: it goes back even when the print failed.
void WordPrint::RestorePrintBackground() {
  background_changed_ = false;
  Call(options_.get(), &WordOptionsVtbl::put_PrintBackground, saved_background_);
}

}  // namespace

int PrintWithWord(LPCWSTR source) {
  ComPtr<WordApplication> application;
  if (FAILED(CreateApplicationObject(u"Word.Application", WordApplication::kIid,
                                     application.ReceiveAny()))) {
    return kWordNotCreated;
  }
  WordPrint print(application.get());
  try {
    return print.Run(source);
  } catch (...) {
    print.CleanUpAfterFailure();
    return kWordFailed;
  }
}
