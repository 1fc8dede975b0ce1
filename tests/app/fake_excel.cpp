// The fake spreadsheet: application, workbooks and workbook.
#include "app/excel_interfaces.h"
#include "tests/app/fake_office.h"

namespace fakeoffice {
namespace {

const ExcelWorkbookVtbl* WorkbookTable() {
  static const ExcelWorkbookVtbl table = [] {
    ExcelWorkbookVtbl t{};
    t.dispatch = FakeDispatchMethods<ExcelWorkbook>();
    t.PrintOut = [](ExcelWorkbook* self, VARIANT a1, VARIANT a2, VARIANT a3, VARIANT a4,
                    VARIANT a5, VARIANT a6, VARIANT a7, VARIANT a8, LCID locale) {
      Arguments arguments;
      // These variants arrive by value, so their addresses are taken for Add, which turns each
      // into text at once and keeps no pointer to the parameters.
      for (const VARIANT* a : {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8}) arguments.Add(a);
      // The locale goes last as a plain number and stays apart from the typed variants: eight
      // omitted arguments and locale 0 read `workbook.154(missing*8, 0)`.
      return Answer(self, "154", arguments.Add(static_cast<long>(locale)));
    };
    return t;
  }();
  return &table;
}

const ExcelWorkbooksVtbl* WorkbooksTable() {
  static const ExcelWorkbooksVtbl table = [] {
    ExcelWorkbooksVtbl t{};
    t.dispatch = FakeDispatchMethods<ExcelWorkbooks>();
    t.Open = [](ExcelWorkbooks* self, BSTR file_name, VARIANT* a2, VARIANT* a3, VARIANT* a4,
                VARIANT* a5, VARIANT* a6, VARIANT* a7, VARIANT* a8, VARIANT* a9, VARIANT* a10,
                VARIANT* a11, VARIANT* a12, VARIANT* a13, VARIANT* a14, VARIANT* a15,
                LCID locale, ExcelWorkbook** workbook) {
      Arguments arguments;
      // The file name is a bare BSTR here, not a VARIANT, yet AddText gives it the same quoted
      // form that a VT_BSTR variant gets.
      arguments.AddText(file_name);
      for (VARIANT* a : {a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15}) {
        arguments.Add(a);
      }
      arguments.Add(static_cast<long>(locale));
      return Give(self, "19", arguments, "workbook", WorkbookTable(), workbook);
    };
    return t;
  }();
  return &table;
}

const ExcelApplicationVtbl* ApplicationTable() {
  static const ExcelApplicationVtbl table = [] {
    ExcelApplicationVtbl t{};
    t.dispatch = FakeDispatchMethods<ExcelApplication>();
    t.get_Workbooks = [](ExcelApplication* self, LCID locale, ExcelWorkbooks** workbooks) {
      return Give(self, "52", Arguments().Add(static_cast<long>(locale)), "workbooks",
                  WorkbooksTable(), workbooks);
    };
    t.put_DisplayAlerts = [](ExcelApplication* self, VARIANT_BOOL display, LCID locale) {
      // Equal neighbours fold even when they mean different things: VARIANT_FALSE with locale 0
      // reads `application.120(0*2)`, with locale 1033 `application.120(0, 1033)`.
      return Answer(self, "120", Arguments().Add(display).Add(static_cast<long>(locale)));
    };
    t.Quit = [](ExcelApplication* self, LCID locale) {
      return Answer(self, "230", Arguments().Add(static_cast<long>(locale)));
    };
    t.get_Version = [](ExcelApplication* self, LCID locale, BSTR* version) {
      // Answer runs as an argument, so the call is recorded and its failure known before
      // GiveVersion allocates; on success the caller owns the BSTR.
      return GiveVersion(ScriptOf(self),
                         Answer(self, "281", Arguments().Add(static_cast<long>(locale))), version);
    };
    // The value is read before Answer runs on_call, so a hook that changes script.visible during
    // this call affects the next read, not this one. It is written even when the slot is scripted
    // to fail.
    t.get_Visible = [](ExcelApplication* self, LCID locale, VARIANT_BOOL* visible) {
      *visible = ScriptOf(self).visible;
      return Answer(self, "282", Arguments().Add(static_cast<long>(locale)));
    };
    t.put_Visible = [](ExcelApplication* self, VARIANT_BOOL visible, LCID locale) {
      return Answer(self, "283", Arguments().Add(visible).Add(static_cast<long>(locale)));
    };
    return t;
  }();
  return &table;
}

}  // namespace

// The lambda returns an object with no references; CreateApplicationObject stores it and
// QueryInterface adds the first.
FakeKind ExcelKind() {
  return {u"Excel.Application", u"{4B510002-0000-4000-8000-00000000F002}", "workbook.154",
          "application.230", [](FakeApplication* application) -> FakeObject* {
            return new FakeObjectOf<ExcelApplication, ExcelApplicationVtbl>(
                application, "application", ApplicationTable());
          }};
}

}  // namespace fakeoffice
