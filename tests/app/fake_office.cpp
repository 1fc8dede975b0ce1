/*
 * Records the calls made on fake COM objects as text and answers them from a script. Constructing
 * a FakeApplication sets its ProgID in the registry and registers a class factory; that factory
 * makes the application object, from which getters and opens lead to further objects. Slot calls
 * pass through Answer and IDispatch calls through AnswerDispatch; both record first, then consult
 * the scripted failures, then note a print. The FakeApplication owns the objects until it is
 * destroyed, so reference counts are bookkeeping and free nothing.
 */
#include "tests/app/fake_office.h"

#include <cstdio>
#include <utility>

#include "app/automation_values.h"
#include "platform/registry/registry.h"
#include "platform/text/wide_text.h"
#include "tests/support/classes_root.h"

namespace fakeoffice {

// Forwards counting to the owning object, so both interfaces share one reference count. The null
// entries have no implementation, so only Run may be called besides IUnknown's three methods.
const IRunnableObjectVtbl FakeObject::kRunnableTable = {
    [](IRunnableObject* self, REFIID iid, void** object) {
      return ObjectOf(self)->QueryInterface(iid, object);
    },
    [](IRunnableObject* self) { return ObjectOf(self)->AddRef(); },
    [](IRunnableObject* self) { return ObjectOf(self)->Release(); },
    nullptr,
    [](IRunnableObject* self, IBindCtx*) {
      FakeObject* object = ObjectOf(self);
      return object->application()->Answer(object, "Run", Arguments());
    },
    nullptr,
    nullptr,
    nullptr,
};

FakeObject::FakeObject(FakeApplication* application, std::string name, const IID& iid)
    : application_(application),
      name_(std::move(name)),
      iid_(iid),
      runnable_{{&kRunnableTable}, this} {}

HRESULT FakeObject::QueryInterface(REFIID iid, void** object) {
  *object = nullptr;
  // Interfaces without an identifier carry IID_NULL; without the first test a query for IID_NULL
  // would count as their own.
  const bool own = iid_ != IID_NULL && iid == iid_;
  if (own) {
    const HRESULT answer = application_->Answer(this, "QueryInterface", Arguments());
    if (FAILED(answer)) return answer;
  }
  if (own || iid == IID_IUnknown || iid == IID_IDispatch) {
    *object = Interface();
  } else if (iid == IID_IRunnableObject && name_ == "application") {
    *object = &runnable_.com;
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG FakeObject::Release() {
  // The count stops at 0 and the object stays allocated, so an extra Release becomes a reported
  // problem instead of a use of freed memory.
  if (references_ <= 0) {
    application_->Complain(name_ + " released too often");
    return 0;
  }
  return static_cast<ULONG>(--references_);
}

Arguments& Arguments::Add(const VARIANT* value) {
  if (!value) {
    items_.push_back("null");
    return *this;
  }
  switch (value->vt) {
    case VT_EMPTY:
      items_.push_back("EMPTY");
      break;
    case VT_I2:
      items_.push_back("I2 " + std::to_string(value->iVal));
      break;
    case VT_I4:
      items_.push_back("I4 " + std::to_string(value->lVal));
      break;
    case VT_BOOL:
      items_.push_back("BOOL " + std::to_string(value->boolVal));
      break;
    case VT_BSTR:
      AddText(value->bstrVal);
      break;
    case VT_ERROR:
      // COM marks an omitted optional argument with this error code.
      if (value->scode == DISP_E_PARAMNOTFOUND) {
        items_.push_back("missing");
      } else {
        char code[32];
        std::snprintf(code, sizeof(code), "ERROR 0x%08X", static_cast<unsigned>(value->scode));
        items_.push_back(code);
      }
      break;
    default:
      // Only the type number is kept, so a VT_BYREF | VT_BSTR argument reads `VT 16392` without
      // its text.
      items_.push_back("VT " + std::to_string(value->vt));
      break;
  }
  return *this;
}

Arguments& Arguments::AddText(BSTR text) {
  items_.push_back("BSTR \"" + kq::Utf8FromWide(BstrText(text)) + "\"");
  return *this;
}

Arguments& Arguments::Add(long number) {
  items_.push_back(std::to_string(number));
  return *this;
}

// Folds only neighbours: `missing`, `missing`, `I4 1`, `missing` gives `missing*2, I4 1, missing`.
// Each pass consumes at least one item, so the loop ends.
std::string Arguments::Text() const {
  std::string text;
  for (size_t i = 0; i < items_.size();) {
    size_t run = 1;
    while (i + run < items_.size() && items_[i + run] == items_[i]) ++run;
    if (!text.empty()) text += ", ";
    text += items_[i];
    if (run > 1) text += "*" + std::to_string(run);
    i += run;
  }
  return text;
}

// The factory is a member of FakeApplication and lives exactly as long, so its AddRef and Release
// count nothing and return 1.
const IClassFactoryVtbl FakeApplication::kFactoryTable = {
    [](IClassFactory* self, REFIID iid, void** object) -> HRESULT {
      *object = nullptr;
      if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
      *object = self;
      return S_OK;
    },
    [](IClassFactory*) -> ULONG { return 1; },
    [](IClassFactory*) -> ULONG { return 1; },
    [](IClassFactory* self, IUnknown* outer, REFIID iid, void** object) -> HRESULT {
      *object = nullptr;
      if (outer) return CLASS_E_NOAGGREGATION;
      FakeApplication* application = reinterpret_cast<FactoryPart*>(self)->application;
      return application->CreateApplicationObject(iid, object);
    },
    [](IClassFactory*, BOOL) { return S_OK; },
};

FakeApplication::FakeApplication(FakeKind kind)
    : kind_(std::move(kind)), factory_{{&kFactoryTable}, this} {
  if (!RegisterProgId()) {
    Complain("ProgID not registered");
    return;
  }
  CLSID clsid;
  if (FAILED(CLSIDFromString(kind_.clsid.c_str(), &clsid))) {
    Complain("malformed CLSID");
    return;
  }
  cookie_ = kq::RegisterClassFactory(clsid, &factory_.com);
}

// Runs before the members are destroyed, so the factory is withdrawn while factory_ and objects_
// still exist.
FakeApplication::~FakeApplication() { kq::RevokeClassFactory(cookie_); }

bool FakeApplication::RegisterProgId() const {
  return kqtest::SetClassesRootText(kind_.prog_id + u"\\CLSID", kind_.clsid);
}

bool FakeApplication::quit() const {
  // The parenthesis makes the match exact: `application.16(` does not match a call to
  // `application.160(`. A Quit scripted to fail counts too, since recording precedes the answer.
  const std::string call = kind_.quit_slot + "(";
  for (const std::string& made : calls_) {
    if (made.compare(0, call.size(), call) == 0) return true;
  }
  return false;
}

std::vector<std::string> FakeApplication::LiveObjects() const {
  std::vector<std::string> live;
  for (const auto& object : objects_) {
    if (object->references() > 0) {
      live.push_back(object->name() + " (" + std::to_string(object->references()) + ")");
    }
  }
  return live;
}

void FakeApplication::Record(const std::string& call) {
  // Stored before the hook runs, so on_call finds the current call last in calls().
  calls_.push_back(call);
  if (script.on_call) script.on_call(call);
}

HRESULT FakeApplication::Answer(const FakeObject* object, const std::string& slot,
                                const Arguments& arguments) {
  const std::string key = Key(object, slot);
  Record(key + "(" + arguments.Text() + ")");
  const auto failing = script.failing.find(key);
  if (failing != script.failing.end()) return failing->second;
  if (key == kind_.print_slot) printed_ = true;
  return S_OK;
}

HRESULT FakeApplication::AnswerDispatch(const FakeObject* object, DISPID member, WORD kind,
                                        const DISPPARAMS* parameters, VARIANT* result) {
  char id[16];
  // The upper-case hex must match the keys in kinds and scripts: member 109 becomes `0x6D`.
  std::snprintf(id, sizeof(id), "0x%X", static_cast<unsigned>(member));
  const std::string key = Key(object, id);
  Arguments arguments;
  // IDispatch passes arguments last first, so walking down restores call order; counting from
  // cArgs to 1 keeps the unsigned index from wrapping.
  for (UINT i = parameters->cArgs; i > 0; --i) arguments.Add(&parameters->rgvarg[i - 1]);

  const bool named_put = parameters->cNamedArgs == 1 && parameters->rgdispidNamedArgs &&
                         parameters->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
  // The kind is compared exactly, so combined flags such as DISPATCH_METHOD | DISPATCH_PROPERTYGET
  // end in the complaint, which leaves calls_ and `result` untouched.
  if (kind == DISPATCH_PROPERTYGET && parameters->cArgs == 0 && parameters->cNamedArgs == 0) {
    Record(key + " get");
  } else if (kind == DISPATCH_PROPERTYPUT && parameters->cArgs == 1 && named_put) {
    Record(key + " put(" + arguments.Text() + ")");
  } else if (kind == DISPATCH_METHOD && parameters->cNamedArgs == 0) {
    Record(key + "(" + arguments.Text() + ")");
  } else {
    Complain(key + " invoked with kind " + std::to_string(kind) + " and " +
             std::to_string(parameters->cNamedArgs) + " named arguments");
    return DISP_E_PARAMNOTFOUND;
  }

  // The key has no ` get` or ` put` suffix, so one failing entry covers reads, writes and calls of
  // that member.
  const auto failing = script.failing.find(key);
  if (failing != script.failing.end()) return failing->second;
  if (result) {
    VariantInit(result);
    result->vt = VT_BOOL;
    result->boolVal = kind == DISPATCH_PROPERTYGET          ? script.visible
                      : script.answering_false.count(key) ? VARIANT_FALSE
                                                          : VARIANT_TRUE;
  }
  // A print that answers false still returns S_OK but does not count as printed.
  if (key == kind_.print_slot && !script.answering_false.count(key)) printed_ = true;
  return S_OK;
}

HRESULT FakeApplication::CreateApplicationObject(REFIID iid, void** object) {
  Record("create");
  FakeObject* application = kind_.new_application(this);
  // Owned before QueryInterface runs, so a refused interface leaves an object with no references
  // rather than a leak.
  objects_.emplace_back(application);
  return application->QueryInterface(iid, object);
}

std::string FakeApplication::Key(const FakeObject* object, const std::string& slot) {
  return object->name() + "." + slot;
}

void* FakeApplication::Adopt(FakeObject* object) {
  objects_.emplace_back(object);
  object->AddRef();
  return object->Interface();
}

HRESULT GiveVersion(const Script& script, HRESULT answer, BSTR* version) {
  *version = nullptr;
  if (FAILED(answer)) return answer;
  *version = SysAllocString(script.version.c_str());
  return *version ? S_OK : E_OUTOFMEMORY;
}

}  // namespace fakeoffice
