// The COM runtime: BSTRs and VARIANTs, class ids from text and from
// HKEY_CLASSES_ROOT, creation through the class-factory table and OleRun.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "tests/support/classes_root.h"
#include "tests/support/mutation.h"
#include "tests/support/own_machine_root.h"

namespace {

constexpr CLSID kSomeClass = {
    0x1234ABCD, 0x5E6F, 0x789A, {0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78, 0x9A}};
constexpr char16_t kSomeClassText[] = u"{1234abcd-5E6F-789a-BCDE-F0123456789A}";

std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The canonical text of a class id, upper case.
std::string ClassIdText(const CLSID& id) {
  char text[39];
  std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A COM object in C shape with a reference count the test can read, that
// offers IRunnableObject when asked to. It deletes itself at count 0.
struct TestObject {
  IUnknown unknown;
  IRunnableObject runnable;
  ULONG references = 1;
  bool offers_runnable = false;
  HRESULT run_result = S_OK;
  int runs = 0;
  int* alive;  // counts living objects for the test

  explicit TestObject(int* alive_count)
      : unknown{&kUnknownTable}, runnable{&kRunnableTable}, alive(alive_count) {
    ++*alive;
  }
  ~TestObject() { --*alive; }

  static TestObject* From(IUnknown* self) {
    return reinterpret_cast<TestObject*>(reinterpret_cast<char*>(self) -
                                         offsetof(TestObject, unknown));
  }
  static TestObject* From(IRunnableObject* self) {
    return reinterpret_cast<TestObject*>(reinterpret_cast<char*>(self) -
                                         offsetof(TestObject, runnable));
  }

  HRESULT Query(REFIID iid, void** object) {
    *object = nullptr;
    if (iid == IID_IUnknown) {
      *object = &unknown;
    } else if (iid == IID_IRunnableObject && offers_runnable) {
      *object = &runnable;
    } else {
      return E_NOINTERFACE;
    }
    ++references;
    return S_OK;
  }
  ULONG Release() {
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

  static const IUnknownVtbl kUnknownTable;
  static const IRunnableObjectVtbl kRunnableTable;
};

const IUnknownVtbl TestObject::kUnknownTable = {
    [](IUnknown* self, REFIID iid, void** object) { return From(self)->Query(iid, object); },
    [](IUnknown* self) { return ++From(self)->references; },
    [](IUnknown* self) { return From(self)->Release(); },
};

const IRunnableObjectVtbl TestObject::kRunnableTable = {
    [](IRunnableObject* self, REFIID iid, void** object) { return From(self)->Query(iid, object); },
    [](IRunnableObject* self) { return ++From(self)->references; },
    [](IRunnableObject* self) { return From(self)->Release(); },
    [](IRunnableObject*, LPCLSID) { return E_NOTIMPL; },
    [](IRunnableObject* self, IBindCtx*) {
      TestObject* object = From(self);
      ++object->runs;
      return object->run_result;
    },
    [](IRunnableObject* self) { return static_cast<BOOL>(From(self)->runs > 0); },
    [](IRunnableObject*, BOOL, BOOL) { return E_NOTIMPL; },
    [](IRunnableObject*, BOOL) { return E_NOTIMPL; },
};

// A class factory on the stack of the test; it counts its references and
// what it created.
struct TestFactory {
  IClassFactory factory{&kTable};
  ULONG references = 1;
  int created = 0;
  int alive = 0;

  static TestFactory* From(IClassFactory* self) { return reinterpret_cast<TestFactory*>(self); }
  static const IClassFactoryVtbl kTable;
};

const IClassFactoryVtbl TestFactory::kTable = {
    [](IClassFactory*, REFIID, void** object) {
      *object = nullptr;
      return E_NOINTERFACE;
    },
    [](IClassFactory* self) { return ++From(self)->references; },
    [](IClassFactory* self) { return --From(self)->references; },
    [](IClassFactory* self, IUnknown* outer, REFIID iid, void** object) {
      if (outer) return CLASS_E_NOAGGREGATION;
      TestFactory* factory = From(self);
      auto* made = new TestObject(&factory->alive);
      ++factory->created;
      const HRESULT result = made->Query(iid, object);
      made->Release();
      return result;
    },
    [](IClassFactory*, BOOL) { return S_OK; },
};

// Each test has a machine root of its own, for its registrations.
class ComRuntime : public OwnMachineRootTest {};

class ComInitialised {
 public:
  ComInitialised() { EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  ~ComInitialised() { CoUninitialize(); }
};

TEST_F(ComRuntime, BstrKeepsItsLengthThroughEmbeddedNuls) {
  const char16_t text[] = u"ab\0cd";
  BSTR counted = SysAllocStringLen(text, 5);
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(SysStringLen(counted), 5u);
  EXPECT_EQ(std::u16string(counted, 5), std::u16string(text, 5));
  EXPECT_EQ(counted[5], u'\0');

  BSTR up_to_nul = SysAllocString(text);
  EXPECT_EQ(SysStringLen(up_to_nul), 2u);

  BSTR zeroed = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(std::u16string(zeroed, 4), std::u16string(4, u'\0'));

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  // A length whose bytes do not fit the prefix is refused, not allocated.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFF), nullptr);
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000), nullptr);

  SysFreeString(counted);
  SysFreeString(up_to_nul);
  SysFreeString(zeroed);
  SysFreeString(nullptr);
}

// What VariantCopy takes and VariantClear gives back; the leak checker sees
// every BSTR copy that is not freed.
TEST_F(ComRuntime, VariantCopyAndClearOwnWhatTheyHold) {
  int alive = 0;
  auto* object = new TestObject(&alive);

  VARIANT text, unknown, dispatch, copy;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocStringLen(u"x\0y", 3);
  VariantInit(&unknown);
  unknown.vt = VT_UNKNOWN;
  unknown.punkVal = &object->unknown;
  VariantInit(&dispatch);
  dispatch.vt = VT_DISPATCH;
  dispatch.pdispVal = reinterpret_cast<IDispatch*>(&object->unknown);
  object->references = 2;  // held by `unknown` and `dispatch`
  VariantInit(&copy);

  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(std::u16string(copy.bstrVal, SysStringLen(copy.bstrVal)), std::u16string(u"x\0y", 3));

  // Copying over a BSTR frees it; copying an interface adds a reference.
  ASSERT_EQ(VariantCopy(&copy, &unknown), S_OK);
  EXPECT_EQ(object->references, 3u);
  ASSERT_EQ(VariantCopy(&copy, &dispatch), S_OK);
  EXPECT_EQ(object->references, 3u);
  ASSERT_EQ(VariantCopy(&copy, &copy), S_OK);
  EXPECT_EQ(object->references, 3u);

  // A type not kept here leaves the destination as it was.
  VARIANT odd;
  VariantInit(&odd);
  odd.vt = 5;  // VT_R8
  EXPECT_EQ(VariantCopy(&copy, &odd), DISP_E_BADVARTYPE);
  EXPECT_EQ(copy.vt, VT_DISPATCH);
  EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);

  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(copy.vt, VT_EMPTY);
  EXPECT_EQ(object->references, 2u);
  EXPECT_EQ(VariantClear(&text), S_OK);
  EXPECT_EQ(VariantClear(&unknown), S_OK);
  EXPECT_EQ(VariantClear(&dispatch), S_OK);
  EXPECT_EQ(VariantClear(&copy), S_OK);  // empty: nothing to free twice
  EXPECT_EQ(alive, 0);
}

TEST_F(ComRuntime, ClassIdTextIsReadExactly) {
  CLSID id = {};
  ASSERT_EQ(CLSIDFromString(kSomeClassText, &id), S_OK);
  EXPECT_EQ(id, kSomeClass);

  const char16_t* refused[] = {
      u"",
      u"1234ABCD-5E6F-789A-BCDE-F0123456789A",     // no braces
      u"{1234ABCD-5E6F-789A-BCDE-F0123456789A",    // no closing brace
      u"{1234ABCD-5E6F-789A-BCDE-F0123456789A} ",  // something after it
      u"{1234ABCD-5E6F-789A-BCDEF-0123456789A}",   // dash out of place
      u"{1234ABCD-5E6F-789A-BCDE-F0123456789}",    // a digit short
      u"{1234ABCD-5E6F-789G-BCDE-F0123456789A}",   // not hexadecimal
      u"{+234ABCD-5E6F-789A-BCDE-F0123456789A}",   // a sign is no digit
      u"{１234ABCD-5E6F-789A-BCDE-F0123456789A}",  // a full-width digit
      u"Word.Application",                         // a ProgID is not a class id
  };
  for (const char16_t* text : refused) {
    id = kSomeClass;
    EXPECT_EQ(CLSIDFromString(text, &id), CO_E_CLASSSTRING) << ClassIdText(id);
    EXPECT_EQ(id, kSomeClass);
  }
  // The text stops at a NUL, so nothing after it counts.
  const std::u16string with_nul =
      std::u16string(kSomeClassText, 20) + u'\0' + (kSomeClassText + 21);
  EXPECT_EQ(CLSIDFromString(with_nul.c_str(), &id), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(nullptr, &id), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromString(kSomeClassText, nullptr), E_INVALIDARG);
}

// Every mutant is refused, or is a class id whose canonical text it is.
TEST_F(ComRuntime, MutatedClassIdTextIsRefusedCleanly) {
  const std::string original = "{000208D5-0000-0000-C000-000000000046}";
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 4105, 600)) {
    const std::u16string text = Widen(mutant.bytes);
    CLSID id = {};
    const HRESULT result = CLSIDFromString(text.c_str(), &id);
    if (result == S_OK) {
      // The text ends at its first NUL.
      const std::string seen = mutant.bytes.substr(0, mutant.bytes.find('\0'));
      EXPECT_EQ(ClassIdText(id), Upper(seen)) << mutant.description;
    } else {
      EXPECT_EQ(result, CO_E_CLASSSTRING) << mutant.description;
    }
  }
}

// HKEY_CLASSES_ROOT is HKLM\Software\Classes: a ProgID registered there by
// its long name is found.
TEST_F(ComRuntime, ProgIdNamesItsClassThroughTheClassesRoot) {
  HKEY key;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Some.Application\\CLSID", 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  // Stored without its terminator, as a registry value may be.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kSomeClassText),
                           38 * sizeof(char16_t)),
            ERROR_SUCCESS);
  RegCloseKey(key);

  CLSID id = {};
  ASSERT_EQ(CLSIDFromProgID(u"some.APPLICATION", &id), S_OK);
  EXPECT_EQ(id, kSomeClass);
  EXPECT_EQ(CLSIDFromProgID(u"Word.Application", &id), CO_E_CLASSSTRING);

  // Stored with its terminator, as text values usually are.
  ASSERT_TRUE(kqtest::SetClassesRootText(u"Terminated.Application\\CLSID", kSomeClassText));
  id = {};
  ASSERT_EQ(CLSIDFromProgID(u"Terminated.Application", &id), S_OK);
  EXPECT_EQ(id, kSomeClass);
}

TEST_F(ComRuntime, BadProgIdRegistrationsAreRefused) {
  ASSERT_TRUE(kqtest::SetClassesRootText(u"Short.Application\\CLSID", u"{1234ABCD}"));
  ASSERT_TRUE(kqtest::SetClassesRootText(u"Long.Application\\CLSID",
                                         std::u16string(kSomeClassText) + u"{}"));
  ASSERT_TRUE(kqtest::SetClassesRootText(u"Nested.Application\\CLSID\\CLSID", kSomeClassText));
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Number.Application\\CLSID", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof(number)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // One character too many, with no terminator: fills the reader's buffer exactly.
  const std::u16string one_more = std::u16string(kSomeClassText) + u"x";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"OneMore.Application\\CLSID", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(one_more.data()),
                           static_cast<DWORD>(one_more.size() * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);

  const char16_t* refused[] = {u"Short.Application",
                               u"OneMore.Application",
                               u"Long.Application",
                               u"Number.Application",
                               u"Nested.Application\\CLSID",
                               u"",
                               u"Absent.Application"};
  for (const char16_t* prog_id : refused) {
    CLSID id = kSomeClass;
    EXPECT_EQ(CLSIDFromProgID(prog_id, &id), CO_E_CLASSSTRING)
        << ::testing::PrintToString(std::u16string(prog_id));
  }
}

TEST_F(ComRuntime, CreationNeedsInitialisationAndARegisteredFactory) {
  TestFactory factory;
  void* object = &factory;
  EXPECT_EQ(CoCreateInstance(kSomeClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);

  ComInitialised com;
  object = &factory;
  EXPECT_EQ(CoCreateInstance(kSomeClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);

  const DWORD cookie = kq::RegisterClassFactory(kSomeClass, &factory.factory);
  ASSERT_NE(cookie, 0u);
  EXPECT_EQ(factory.references, 2u);

  ASSERT_EQ(CoCreateInstance(kSomeClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object), S_OK);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(factory.alive, 1);
  static_cast<IUnknown*>(object)->lpVtbl->Release(static_cast<IUnknown*>(object));
  EXPECT_EQ(factory.alive, 0);

  // The factory's refusal comes back, with no object.
  object = &factory;
  EXPECT_EQ(CoCreateInstance(kSomeClass, nullptr, CLSCTX_ALL, IID_IDispatch, &object),
            E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory.alive, 0);

  // COM is initialised per thread; the table serves the whole process.
  HRESULT elsewhere = S_OK;
  std::thread([&elsewhere] {
    void* made = nullptr;
    elsewhere = CoCreateInstance(kSomeClass, nullptr, CLSCTX_ALL, IID_IUnknown, &made);
  }).join();
  EXPECT_EQ(elsewhere, CO_E_NOTINITIALIZED);

  kq::RevokeClassFactory(cookie);
  EXPECT_EQ(factory.references, 1u);
  EXPECT_EQ(CoCreateInstance(kSomeClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  kq::RevokeClassFactory(cookie);  // once only
  EXPECT_EQ(factory.references, 1u);
}

TEST_F(ComRuntime, LaterRegistrationHidesEarlierWhileItLasts) {
  ComInitialised com;
  TestFactory first, second;
  const DWORD first_cookie = kq::RegisterClassFactory(kSomeClass, &first.factory);
  const DWORD second_cookie = kq::RegisterClassFactory(kSomeClass, &second.factory);
  const auto create = [] {
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kSomeClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object),
              S_OK);
    if (object) static_cast<IUnknown*>(object)->lpVtbl->Release(static_cast<IUnknown*>(object));
  };
  create();
  kq::RevokeClassFactory(second_cookie);
  create();
  kq::RevokeClassFactory(first_cookie);
  EXPECT_EQ(first.created, 1);
  EXPECT_EQ(second.created, 1);
  EXPECT_EQ(first.references + second.references, 2u);
}

TEST_F(ComRuntime, OleRunRunsOnlyWhatOffersToRun) {
  struct Case {
    bool offers_runnable;
    HRESULT run_result;
    HRESULT expected;
    int runs;
  };
  const Case cases[] = {
      {false, E_FAIL, S_OK, 0},
      {true, S_OK, S_OK, 1},
      {true, E_FAIL, E_FAIL, 1},
  };
  for (const Case& c : cases) {
    int alive = 0;
    auto* object = new TestObject(&alive);
    object->offers_runnable = c.offers_runnable;
    object->run_result = c.run_result;
    EXPECT_EQ(OleRun(&object->unknown), c.expected);
    EXPECT_EQ(object->runs, c.runs);
    EXPECT_EQ(object->references, 1u);
    object->Release();
    EXPECT_EQ(alive, 0);
  }
  EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

}  // namespace
