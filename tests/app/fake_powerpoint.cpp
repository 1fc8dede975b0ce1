// The fake presentation program: application, presentations, presentation
// and its print options.
#include "app/powerpoint_interfaces.h"
#include "tests/app/fake_office.h"

namespace fakeoffice {
namespace {

// The tables run from the innermost object outward, because each getter or open below names the
// table of the object it hands out.
const PowerPointPrintOptionsVtbl* PrintOptionsTable() {
  static const PowerPointPrintOptionsVtbl table = [] {
    PowerPointPrintOptionsVtbl t{};
    t.dispatch = FakeDispatchMethods<PowerPointPrintOptions>();
    // The scripted SHORT widens to LONG with its sign, so the default -1 stays -1. It is filled in
    // even when slot 23 is scripted to fail.
    t.get_PrintInBackground = [](PowerPointPrintOptions* self, LONG* background) {
      *background = ScriptOf(self).print_option;
      return Answer(self, "23");
    };
    t.put_PrintInBackground = [](PowerPointPrintOptions* self, LONG background) {
      // Records the value without storing it, so putting an option back shows only in the text:
      // restoring -1 reads `options.24(-1)`, while get_PrintInBackground keeps returning
      // script.print_option.
      return Answer(self, "24", Arguments().Add(background));
    };
    return t;
  }();
  return &table;
}

const PowerPointPresentationVtbl* PresentationTable() {
  static const PowerPointPresentationVtbl table = [] {
    PowerPointPresentationVtbl t{};
    t.dispatch = FakeDispatchMethods<PowerPointPresentation>();
    t.get_PrintOptions = [](PowerPointPresentation* self, PowerPointPrintOptions** options) {
      return Give(self, "41", Arguments(), "options", PrintOptionsTable(), options);
    };
    t.PrintOut = [](PowerPointPresentation* self, INT from, INT to, BSTR print_to_file,
                    INT copies, LONG collate) {
      // Pages -1 and -1, file `out`, one copy and collate 0 read `presentation.42(-1*2, BSTR
      // "out", 1, 0)`.
      return Answer(self, "42",
                    Arguments().Add(from).Add(to).AddText(print_to_file).Add(copies).Add(collate));
    };
    return t;
  }();
  return &table;
}

const PowerPointPresentationsVtbl* PresentationsTable() {
  static const PowerPointPresentationsVtbl table = [] {
    PowerPointPresentationsVtbl t{};
    t.dispatch = FakeDispatchMethods<PowerPointPresentations>();
    t.Open = [](PowerPointPresentations* self, BSTR file_name, LONG read_only, LONG untitled,
                LONG with_window, PowerPointPresentation** presentation) {
      // Opening `a` with read_only -1 and the other two flags 0 reads `presentations.15(BSTR "a",
      // -1, 0*2)`.
      return Give(self, "15",
                  Arguments().AddText(file_name).Add(read_only).Add(untitled).Add(with_window),
                  "presentation", PresentationTable(), presentation);
    };
    return t;
  }();
  return &table;
}

const PowerPointApplicationVtbl* ApplicationTable() {
  static const PowerPointApplicationVtbl table = [] {
    PowerPointApplicationVtbl t{};
    t.dispatch = FakeDispatchMethods<PowerPointApplication>();
    t.get_Presentations = [](PowerPointApplication* self,
                             PowerPointPresentations** presentations) {
      return Give(self, "7", Arguments(), "presentations", PresentationsTable(), presentations);
    };
    t.get_Version = [](PowerPointApplication* self, BSTR* version) {
      // GiveVersion nulls `version` first, so a failing slot 22 yields null and the scripted code;
      // a failed allocation yields E_OUTOFMEMORY.
      return GiveVersion(ScriptOf(self), Answer(self, "22"), version);
    };
    t.Quit = [](PowerPointApplication* self) { return Answer(self, "29"); };
    return t;
  }();
  return &table;
}

}  // namespace

// `presentation` and `application` in the keys are the names passed to Give and FakeObjectOf;
// renaming an object or relabelling its slot means changing these keys too.
FakeKind PowerPointKind() {
  return {u"PowerPoint.Application", u"{4B510003-0000-4000-8000-00000000F003}",
          "presentation.42", "application.29", [](FakeApplication* application) -> FakeObject* {
            return new FakeObjectOf<PowerPointApplication, PowerPointApplicationVtbl>(
                application, "application", ApplicationTable());
          }};
}

}  // namespace fakeoffice
