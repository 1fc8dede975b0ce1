// Fake Office applications: one scriptable recorder per ProgID that
// implements the interfaces a route calls, at their slots, over the same
// declarations the routes use. Creating one registers it (its ProgID under
// HKEY_CLASSES_ROOT, its class factory in COM's table) for its lifetime.
//
// Every call is recorded as one line of canonical text:
//   <object>.<slot>(<arguments>)   a vtable slot; out pointers are not shown
//   <object>.<dispid> get          a property read through IDispatch (hex id)
//   <object>.<dispid> put(<value>)
//   <object>.<dispid>(<arguments>) a method called through IDispatch
// plus "create" (the class factory), "application.Run()" (IRunnableObject)
// and "<object>.QueryInterface()" when asked for its own interface, which a
// script may make fail as "application.Run" and "application.QueryInterface".
// Arguments show as `I2 0`, `I4 1`, `BSTR "text"`, `missing`, or a plain
// number, and a run of equal arguments as `missing*13`.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "app/vtable_slots.h"
#include "platform/com/com.h"

namespace fakeoffice {

// What the application answers. A slot is named "<object>.<slot>" as in
// the record: "documents.22", "application.0x66".
struct Script {
  std::u16string version = u"12.0";
  SHORT visible = 0;         // the boolean property read before opening
  SHORT print_option = -1;   // the option saved and put back around the print
  std::map<std::string, HRESULT> failing;  // slots that fail with their result
  std::set<std::string> answering_null;    // getters and opens that hand back no object
  std::set<std::string> answering_false;   // methods through IDispatch that answer false
  // Called after each call is recorded, before it is answered.
  std::function<void(const std::string& call)> on_call;
};

class FakeApplication;
class FakeObject;

// An object's interface: a pointer to `com` is a pointer to the part, which
// leads back to the object.
template <typename Com>
struct InterfacePart {
  Com com;
  FakeObject* object;
};

template <typename Com>
FakeObject* ObjectOf(Com* self) {
  return reinterpret_cast<InterfacePart<Com>*>(self)->object;
}

// One object of a fake application, for every interface it offers.
class FakeObject {
 public:
  FakeObject(FakeApplication* application, std::string name, const IID& iid);
  virtual ~FakeObject() = default;

  // The interface pointer a caller holds.
  virtual void* Interface() = 0;

  HRESULT QueryInterface(REFIID iid, void** object);
  ULONG AddRef() { return static_cast<ULONG>(++references_); }
  ULONG Release();

  FakeApplication* application() const { return application_; }
  const std::string& name() const { return name_; }
  long references() const { return references_; }

 private:
  static const IRunnableObjectVtbl kRunnableTable;

  FakeApplication* const application_;
  const std::string name_;
  const IID iid_;
  long references_ = 0;
  InterfacePart<IRunnableObject> runnable_;
};

// The identifier an interface is asked for by; none for an interface that
// is only ever handed out.
template <typename Com, typename = void>
struct IidOf {
  static constexpr IID value = IID_NULL;
};
template <typename Com>
struct IidOf<Com, std::void_t<decltype(Com::kIid)>> {
  static constexpr IID value = Com::kIid;
};
template <>
struct IidOf<IDispatch> {
  static constexpr IID value = IID_IDispatch;
};

template <typename Com, typename Table>
class FakeObjectOf : public FakeObject {
 public:
  FakeObjectOf(FakeApplication* application, std::string name, const Table* table)
      : FakeObject(application, std::move(name), IidOf<Com>::value), part_{{table}, this} {}
  void* Interface() override { return &part_.com; }

 private:
  InterfacePart<Com> part_;
};

// How one recorded call's arguments read.
class Arguments {
 public:
  Arguments& Add(const VARIANT* value);
  Arguments& Add(const VARIANT& value) { return Add(&value); }
  Arguments& AddText(BSTR text);
  Arguments& Add(long number);
  std::string Text() const;  // runs of equal arguments folded

 private:
  std::vector<std::string> items_;
};

// Everything one fake application knows of a ProgID.
struct FakeKind {
  std::u16string prog_id;
  std::u16string clsid;  // "{...}"
  std::string print_slot;
  std::string quit_slot;
  // The application object, before anyone holds it.
  std::function<FakeObject*(FakeApplication*)> new_application;
};

class FakeApplication {
 public:
  explicit FakeApplication(FakeKind kind);
  ~FakeApplication();
  FakeApplication(const FakeApplication&) = delete;
  FakeApplication& operator=(const FakeApplication&) = delete;

  Script script;

  const std::vector<std::string>& calls() const { return calls_; }
  bool printed() const { return printed_; }
  bool quit() const;
  // Objects still referenced, as "documents (1)"; empty when all are released.
  std::vector<std::string> LiveObjects() const;
  // Misuse the fake noticed: an object released too often, a property put
  // without its named argument.
  const std::vector<std::string>& problems() const { return problems_; }

  // For the interfaces' slots: records the call and answers as scripted.
  HRESULT Answer(const FakeObject* object, const std::string& slot, const Arguments& arguments);
  HRESULT AnswerDispatch(const FakeObject* object, DISPID member, WORD kind,
                         const DISPPARAMS* parameters, VARIANT* result);
  // A getter's or an open's answer: a new object, or none when scripted so.
  template <typename Com, typename Table>
  HRESULT Give(const FakeObject* object, const std::string& slot, const Arguments& arguments,
               const std::string& name, const Table* table, Com** result) {
    *result = nullptr;
    const HRESULT answer = Answer(object, slot, arguments);
    if (FAILED(answer) || script.answering_null.count(Key(object, slot))) return answer;
    *result = static_cast<Com*>(Adopt(new FakeObjectOf<Com, Table>(this, name, table)));
    return answer;
  }

  // Recorded by the object itself.
  void Record(const std::string& call);
  void Complain(const std::string& problem) { problems_.push_back(problem); }
  HRESULT CreateApplicationObject(REFIID iid, void** object);

 private:
  struct FactoryPart {
    IClassFactory com;
    FakeApplication* application;
  };
  static const IClassFactoryVtbl kFactoryTable;

  bool RegisterProgId() const;
  static std::string Key(const FakeObject* object, const std::string& slot);
  // Keeps the object and hands out its first reference.
  void* Adopt(FakeObject* object);

  const FakeKind kind_;
  FactoryPart factory_;
  DWORD cookie_ = 0;
  std::vector<std::unique_ptr<FakeObject>> objects_;
  std::vector<std::string> calls_;
  std::vector<std::string> problems_;
  bool printed_ = false;
};

// The fakes of the seven routes.
FakeKind WordKind();
FakeKind ExcelKind();
FakeKind PowerPointKind();
FakeKind VisioKind();
FakeKind ProjectKind();
FakeKind WpsKind();
FakeKind EtKind();

// IUnknown's slots for an interface of a fake object; IDispatch's own
// slots are never called by the routes and stay empty.
template <typename Com>
DispatchMethods<Com> FakeDispatchMethods() {
  DispatchMethods<Com> methods{};
  methods.QueryInterface = [](Com* self, REFIID iid, void** object) {
    return ObjectOf(self)->QueryInterface(iid, object);
  };
  methods.AddRef = [](Com* self) { return ObjectOf(self)->AddRef(); };
  methods.Release = [](Com* self) { return ObjectOf(self)->Release(); };
  return methods;
}

// For the slots of the fakes' tables.
template <typename Com>
Script& ScriptOf(Com* self) {
  return ObjectOf(self)->application()->script;
}

template <typename Com>
HRESULT Answer(Com* self, const std::string& slot, const Arguments& arguments = Arguments()) {
  FakeObject* object = ObjectOf(self);
  return object->application()->Answer(object, slot, arguments);
}

template <typename Com, typename Result, typename Table>
HRESULT Give(Com* self, const std::string& slot, const Arguments& arguments,
             const std::string& name, const Table* table, Result** result) {
  FakeObject* object = ObjectOf(self);
  return object->application()->Give(object, slot, arguments, name, table, result);
}

// A fresh copy of the script's version for a version getter.
HRESULT GiveVersion(const Script& script, HRESULT answer, BSTR* version);

}  // namespace fakeoffice
