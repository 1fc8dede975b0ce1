// The fake word processor: application, documents, document and options.
#include "app/word_interfaces.h"
#include "tests/app/fake_office.h"

namespace fakeoffice {
namespace {

// Answers calls on a fake Word application through hand-filled function tables. WordKind gives the
// caller the ids and a factory for the application object; its get_Documents and get_Options lead
// to further objects with tables of their own, and Open leads to a document. The methods pass a
// number as text, with their arguments if they have some, to Answer or Give, and the values read
// out directly come from ScriptOf(self). The tables are function-local statics, built at first use
// and shared by the objects that use them.
const WordDocumentVtbl* DocumentTable() {
  static const WordDocumentVtbl table = [] {
    WordDocumentVtbl t{};
    t.dispatch = FakeDispatchMethods<WordDocument>();
    return t;
  }();
  return &table;
}

const WordDocumentsVtbl* DocumentsTable() {
  static const WordDocumentsVtbl table = [] {
    WordDocumentsVtbl t{};
    t.dispatch = FakeDispatchMethods<WordDocuments>();
    t.Open = [](WordDocuments* self, VARIANT* a1, VARIANT* a2, VARIANT* a3, VARIANT* a4,
                VARIANT* a5, VARIANT* a6, VARIANT* a7, VARIANT* a8, VARIANT* a9, VARIANT* a10,
                VARIANT* a11, VARIANT* a12, VARIANT* a13, VARIANT* a14, VARIANT* a15,
                VARIANT* a16, WordDocument** document) {
      Arguments arguments;
      // Parameter order is kept, so a position in arguments is the position in the call.
      for (VARIANT* a : {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16}) {
        arguments.Add(a);
      }
      return Give(self, "22", arguments, "document", DocumentTable(), document);
    };
    return t;
  }();
  return &table;
}

const WordOptionsVtbl* OptionsTable() {
  static const WordOptionsVtbl table = [] {
    WordOptionsVtbl t{};
    t.dispatch = FakeDispatchMethods<WordOptions>();
    // The script's value is stored before Answer runs, whatever Answer then returns.
    t.get_PrintBackground = [](WordOptions* self, VARIANT_BOOL* background) {
      *background = ScriptOf(self).print_option;
      return Answer(self, "49");
    };
    // The new value goes only into the arguments here; get_PrintBackground reads print_option from
    // the script.
    t.put_PrintBackground = [](WordOptions* self, VARIANT_BOOL background) {
      return Answer(self, "50", Arguments().Add(background));
    };
    return t;
  }();
  return &table;
}

const WordApplicationVtbl* ApplicationTable() {
  static const WordApplicationVtbl table = [] {
    // A slot that gets no line below stays null, so a method must be filled in here before code
    // under test may call it.
    WordApplicationVtbl t{};
    t.dispatch = FakeDispatchMethods<WordApplication>();
    t.get_Documents = [](WordApplication* self, WordDocuments** documents) {
      return Give(self, "11", Arguments(), "documents", DocumentsTable(), documents);
    };
    t.get_Visible = [](WordApplication* self, VARIANT_BOOL* visible) {
      *visible = ScriptOf(self).visible;
      return Answer(self, "33");
    };
    t.put_Visible = [](WordApplication* self, VARIANT_BOOL visible) {
      return Answer(self, "34", Arguments().Add(visible));
    };
    t.get_Version = [](WordApplication* self, BSTR* version) {
      // Answer runs before GiveVersion, which gets its result together with the script and the
      // caller's pointer.
      return GiveVersion(ScriptOf(self), Answer(self, "35"), version);
    };
    t.get_Options = [](WordApplication* self, WordOptions** options) {
      return Give(self, "96", Arguments(), "options", OptionsTable(), options);
    };
    t.put_DisplayAlerts = [](WordApplication* self, LONG level) {
      return Answer(self, "98", Arguments().Add(level));
    };
    t.Quit = [](WordApplication* self, VARIANT* save_changes, VARIANT* original_format,
                VARIANT* route_document) {
      return Answer(self, "120",
                    Arguments().Add(save_changes).Add(original_format).Add(route_document));
    };
    // Printing is a method of the application here, with 19 arguments; the document's table fills
    // only its dispatch part.
    t.PrintOut = [](WordApplication* self, VARIANT* a1, VARIANT* a2, VARIANT* a3, VARIANT* a4,
                    VARIANT* a5, VARIANT* a6, VARIANT* a7, VARIANT* a8, VARIANT* a9,
                    VARIANT* a10, VARIANT* a11, VARIANT* a12, VARIANT* a13, VARIANT* a14,
                    VARIANT* a15, VARIANT* a16, VARIANT* a17, VARIANT* a18, VARIANT* a19) {
      Arguments arguments;
      for (VARIANT* a : {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16,
                         a17, a18, a19}) {
        arguments.Add(a);
      }
      return Answer(self, "195", arguments);
    };
    return t;
  }();
  return &table;
}

}  // namespace

// The two dotted strings join the name given to the object below with the numbers PrintOut and
// Quit pass to Answer: "application" and "195", "application" and "120". Renumbering a method or
// renaming the object means changing them too.
FakeKind WordKind() {
  return {u"Word.Application", u"{4B510001-0000-4000-8000-00000000F001}", "application.195",
          "application.120", [](FakeApplication* application) -> FakeObject* {
            return new FakeObjectOf<WordApplication, WordApplicationVtbl>(
                application, "application", ApplicationTable());
          }};
}

}  // namespace fakeoffice
