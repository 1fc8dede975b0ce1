// The fake ET spreadsheet: application, workbooks and workbook.
#include "app/et_interfaces.h"
#include "tests/app/fake_office.h"

namespace fakeoffice {
namespace {

// Built once, on the first call, and kept static because a workbook object stores this bare
// pointer as its table. `t{}` leaves the other slots null, so a route that starts calling another
// slot needs an entry here first.
const EtWorkbookVtbl* WorkbookTable() {
  static const EtWorkbookVtbl table = [] {
    EtWorkbookVtbl t{};
    t.dispatch = FakeDispatchMethods<EtWorkbook>();
    t.PrintOut = [](EtWorkbook* self, VARIANT* a1, VARIANT* a2, VARIANT* a3, VARIANT* a4,
                    VARIANT* a5, VARIANT* a6, VARIANT* a7, VARIANT* a8) {
      Arguments arguments;
      // Turned into text in parameter order; a null pointer reads `null`, and eight omitted
      // arguments fold to `workbook.45(missing*8)`.
      for (VARIANT* a : {a1, a2, a3, a4, a5, a6, a7, a8}) arguments.Add(a);
      return Answer(self, "45", arguments);
    };
    return t;
  }();
  return &table;
}

const EtWorkbooksVtbl* WorkbooksTable() {
  static const EtWorkbooksVtbl table = [] {
    EtWorkbooksVtbl t{};
    t.dispatch = FakeDispatchMethods<EtWorkbooks>();
    t.Open = [](EtWorkbooks* self, VARIANT* a1, VARIANT* a2, VARIANT* a3, VARIANT* a4,
                VARIANT* a5, VARIANT* a6, VARIANT* a7, VARIANT* a8, VARIANT* a9, VARIANT* a10,
                VARIANT* a11, VARIANT* a12, VARIANT* a13, EtWorkbook** workbook) {
      Arguments arguments;
      for (VARIANT* a : {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13}) {
        arguments.Add(a);
      }
      // Clears `workbook` before recording, so a scripted failure or null answer leaves it null;
      // otherwise the caller gets a new object holding one reference.
      return Give(self, "21", arguments, "workbook", WorkbookTable(), workbook);
    };
    return t;
  }();
  return &table;
}

const EtApplicationVtbl* ApplicationTable() {
  static const EtApplicationVtbl table = [] {
    EtApplicationVtbl t{};
    t.dispatch = FakeDispatchMethods<EtApplication>();
    t.get_Workbooks = [](EtApplication* self, EtWorkbooks** workbooks) {
      return Give(self, "16", Arguments(), "workbooks", WorkbooksTable(), workbooks);
    };
    t.get_Visible = [](EtApplication* self, VARIANT_BOOL* visible) {
      *visible = ScriptOf(self).visible;
      return Answer(self, "21");
    };
    // Only records: VARIANT_TRUE shows as `application.22(-1)`, and get_Visible goes on returning
    // the script's value.
    t.put_Visible = [](EtApplication* self, VARIANT_BOOL visible) {
      return Answer(self, "22", Arguments().Add(visible));
    };
    t.Quit = [](EtApplication* self) { return Answer(self, "82"); };
    return t;
  }();
  return &table;
}

}  // namespace

// The two slot names must equal object name, dot and slot label as the tables above use them, or
// printed() and quit() stay false.
FakeKind EtKind() {
  return {u"ET.Application", u"{4B510007-0000-4000-8000-00000000F007}", "workbook.45",
          "application.82", [](FakeApplication* application) -> FakeObject* {
            return new FakeObjectOf<EtApplication, EtApplicationVtbl>(
                application, "application", ApplicationTable());
          }};
}

}  // namespace fakeoffice
