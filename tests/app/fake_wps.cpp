// The fake WPS writer: application, documents and document.
#include "app/wps_interfaces.h"
#include "tests/app/fake_office.h"

namespace fakeoffice {
namespace {

// Answers calls on a fake WPS application whose printing is done by the document. WpsKind supplies
// the ids and a factory for the application object; get_Documents leads from it to the documents
// object, and Open from there to a document, whose PrintOut ends the path. The methods report
// through Answer or Give under a number as text, and each object works from a static table built
// at first use.
const WpsDocumentVtbl* DocumentTable() {
  static const WpsDocumentVtbl table = [] {
    WpsDocumentVtbl t{};
    t.dispatch = FakeDispatchMethods<WpsDocument>();
    t.PrintOut = [](WpsDocument* self, VARIANT* a1, VARIANT* a2, VARIANT* a3, VARIANT* a4,
                    VARIANT* a5, VARIANT* a6, VARIANT* a7, VARIANT* a8, VARIANT* a9,
                    VARIANT* a10, VARIANT* a11, VARIANT* a12, VARIANT* a13, VARIANT* a14,
                    VARIANT* a15, VARIANT* a16, VARIANT* a17, VARIANT* a18) {
      Arguments arguments;
      // All 18 arguments are added in parameter order, so the first one added is a1 and the last
      // a18.
      for (VARIANT* a : {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16,
                         a17, a18}) {
        arguments.Add(a);
      }
      return Answer(self, "121", arguments);
    };
    return t;
  }();
  return &table;
}

const WpsDocumentsVtbl* DocumentsTable() {
  static const WpsDocumentsVtbl table = [] {
    WpsDocumentsVtbl t{};
    t.dispatch = FakeDispatchMethods<WpsDocuments>();
    t.Open = [](WpsDocuments* self, VARIANT* a1, VARIANT* a2, VARIANT* a3, VARIANT* a4,
                VARIANT* a5, VARIANT* a6, VARIANT* a7, VARIANT* a8, VARIANT* a9, VARIANT* a10,
                VARIANT* a11, VARIANT* a12, VARIANT* a13, VARIANT* a14, VARIANT* a15,
                VARIANT* a16, WpsDocument** document) {
      Arguments arguments;
      for (VARIANT* a : {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16}) {
        arguments.Add(a);
      }
      // The document handed out carries DocumentTable(), which is what makes PrintOut reachable
      // after Open.
      return Give(self, "21", arguments, "document", DocumentTable(), document);
    };
    return t;
  }();
  return &table;
}

const WpsApplicationVtbl* ApplicationTable() {
  static const WpsApplicationVtbl table = [] {
    WpsApplicationVtbl t{};
    t.dispatch = FakeDispatchMethods<WpsApplication>();
    t.get_Documents = [](WpsApplication* self, WpsDocuments** documents) {
      return Give(self, "17", Arguments(), "documents", DocumentsTable(), documents);
    };
    // Visibility is read from the script, so a value passed to put_Visible does not come back
    // through this method by anything done here.
    t.get_Visible = [](WpsApplication* self, VARIANT_BOOL* visible) {
      *visible = ScriptOf(self).visible;
      return Answer(self, "26");
    };
    t.put_Visible = [](WpsApplication* self, VARIANT_BOOL visible) {
      return Answer(self, "27", Arguments().Add(visible));
    };
    t.Quit = [](WpsApplication* self, VARIANT* save_changes, VARIANT* original_format,
                VARIANT* route_document) {
      // The three arguments are chained in the order of the signature, save_changes first.
      return Answer(self, "38",
                    Arguments().Add(save_changes).Add(original_format).Add(route_document));
    };
    return t;
  }();
  return &table;
}

}  // namespace

// "document.121" pairs the name Open gives its object with PrintOut's number, and "application.38"
// pairs the name below with Quit's. A change to either half has to be made in both places.
FakeKind WpsKind() {
  return {u"WPS.Application", u"{4B510006-0000-4000-8000-00000000F006}", "document.121",
          "application.38", [](FakeApplication* application) -> FakeObject* {
            return new FakeObjectOf<WpsApplication, WpsApplicationVtbl>(
                application, "application", ApplicationTable());
          }};
}

}  // namespace fakeoffice
