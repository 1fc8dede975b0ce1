// The fake drawing program: application, documents and document.
#include "app/visio_interfaces.h"
#include "tests/app/fake_office.h"

namespace fakeoffice {
namespace {

const VisioDocumentVtbl* DocumentTable() {
  static const VisioDocumentVtbl table = [] {
    VisioDocumentVtbl t{};
    t.dispatch = FakeDispatchMethods<VisioDocument>();
    // Closing does not touch the reference count, so LiveObjects lists the document until the
    // caller also releases it.
    t.Close = [](VisioDocument* self) { return Answer(self, "37"); };
    t.Print = [](VisioDocument* self, SHORT print_range, LONG from_page, LONG to_page,
                 SHORT scale_to_paper, BSTR printer_name, SHORT print_to_file,
                 BSTR output_file_name, LONG copies, SHORT collate, SHORT colour_as_black) {
      // The chained calls build on one temporary that lives until Answer returns. They must follow
      // parameter order, since the record carries no names; one copy with both last flags 0 ends
      // in `1, 0*2`.
      return Answer(self, "215",
                    Arguments()
                        .Add(print_range)
                        .Add(from_page)
                        .Add(to_page)
                        .Add(scale_to_paper)
                        .AddText(printer_name)
                        .Add(print_to_file)
                        .AddText(output_file_name)
                        .Add(copies)
                        .Add(collate)
                        .Add(colour_as_black));
    };
    return t;
  }();
  return &table;
}

const VisioDocumentsVtbl* DocumentsTable() {
  static const VisioDocumentsVtbl table = [] {
    VisioDocumentsVtbl t{};
    t.dispatch = FakeDispatchMethods<VisioDocuments>();
    t.OpenEx = [](VisioDocuments* self, BSTR file_name, SHORT flags, VisioDocument** document) {
      // An entry `documents.13` in script.answering_null makes this return S_OK with a null
      // document, a case distinct from a failing slot.
      return Give(self, "13", Arguments().AddText(file_name).Add(flags), "document",
                  DocumentTable(), document);
    };
    return t;
  }();
  return &table;
}

const VisioApplicationVtbl* ApplicationTable() {
  static const VisioApplicationVtbl table = [] {
    VisioApplicationVtbl t{};
    t.dispatch = FakeDispatchMethods<VisioApplication>();
    t.get_Documents = [](VisioApplication* self, VisioDocuments** documents) {
      return Give(self, "11", Arguments(), "documents", DocumentsTable(), documents);
    };
    // Recorded as `application.16()`, which quit() finds by its prefix; it releases and destroys
    // no object.
    t.Quit = [](VisioApplication* self) { return Answer(self, "16"); };
    t.get_Visible = [](VisioApplication* self, SHORT* visible) {
      *visible = ScriptOf(self).visible;
      return Answer(self, "98");
    };
    // Passing -1 reads `application.99(-1)`; script.visible is not updated, so slot 98 keeps
    // giving the scripted value.
    t.put_Visible = [](VisioApplication* self, SHORT visible) {
      return Answer(self, "99", Arguments().Add(visible));
    };
    return t;
  }();
  return &table;
}

}  // namespace

// A `document.215` call sets printed() only when it is not scripted to fail, while an
// `application.16` call sets quit() whatever its outcome.
FakeKind VisioKind() {
  return {u"Visio.Application", u"{4B510004-0000-4000-8000-00000000F004}", "document.215",
          "application.16", [](FakeApplication* application) -> FakeObject* {
            return new FakeObjectOf<VisioApplication, VisioApplicationVtbl>(
                application, "application", ApplicationTable());
          }};
}

}  // namespace fakeoffice
