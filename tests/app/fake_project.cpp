// The fake project planner: one application object, driven through
// IDispatch::Invoke alone.
#include "tests/app/fake_office.h"

namespace fakeoffice {
namespace {

// FakeObjectOf<IDispatch, ...> takes IID_IDispatch as its own identifier, so querying this object
// for IDispatch is recorded and can be scripted to fail.
const IDispatchVtbl* ApplicationTable() {
  static const IDispatchVtbl table = [] {
    IDispatchVtbl t{};
    t.QueryInterface = [](IDispatch* self, REFIID iid, void** object) {
      return ObjectOf(self)->QueryInterface(iid, object);
    };
    t.AddRef = [](IDispatch* self) { return ObjectOf(self)->AddRef(); };
    t.Release = [](IDispatch* self) { return ObjectOf(self)->Release(); };
    // The locale and both error outputs are ignored: a failure shows only in the HRESULT, and
    // EXCEPINFO is not filled.
    t.Invoke = [](IDispatch* self, DISPID member, REFIID, LCID, WORD kind,
                  DISPPARAMS* parameters, VARIANT* result, EXCEPINFO*, UINT*) {
      FakeObject* object = ObjectOf(self);
      return object->application()->AnswerDispatch(object, member, kind, parameters, result);
    };
    return t;
  }();
  return &table;
}

}  // namespace

// The slots are member numbers in the upper-case hex that AnswerDispatch formats, 5008 being
// `0x1390`; written any other way they would match no call.
FakeKind ProjectKind() {
  return {u"MSProject.Application", u"{4B510005-0000-4000-8000-00000000F005}",
          "application.0x6D", "application.0x1390",
          [](FakeApplication* application) -> FakeObject* {
            return new FakeObjectOf<IDispatch, IDispatchVtbl>(application, "application",
                                                              ApplicationTable());
          }};
}

}  // namespace fakeoffice
