// The shell's link object, as an installer makes a Start menu shortcut.
#include "platform/com/shell_link.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/com.h"
#include "platform/core/windows_errors.h"
#include "tests/support/seeded_machine.h"

namespace {

constexpr char16_t kLinkPath[] =
    u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Uninstall.lnk";

// A factory that refuses every object, to hide the built-in one.
HRESULT RefuseObject(IClassFactory*, IUnknown*, REFIID, void** object) {
  *object = nullptr;
  return E_FAIL;
}
// The inner braces hold the three IUnknown slots; CreateInstance and LockServer follow. The
// reference counts are constants because the factory that uses this table lives on a test's stack,
// so no release ever has to free it.
const IClassFactoryVtbl kRefusingTable = {
    {[](IClassFactory*, REFIID, void** object) -> HRESULT {
       *object = nullptr;
       return E_NOINTERFACE;
     },
     [](IClassFactory*) -> ULONG { return 2; }, [](IClassFactory*) -> ULONG { return 1; }},
    RefuseObject,
    [](IClassFactory*, BOOL) -> HRESULT { return S_OK; },
};

class ShellLink : public SeededMachineTest {
 protected:
  void SetUp() override {
    SeededMachineTest::SetUp();
    // S_OK is demanded, not just success: S_FALSE would mean the thread was already initialised,
    // and the counting test below relies on starting from exactly one. TearDown gives this one
    // back before the base class takes its own part down.
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    OleUninitialize();
    SeededMachineTest::TearDown();
  }

  // Creates a link, sets it up as an installer does and saves it.
  HRESULT SaveLink(const char* target, const char16_t* path) {
    IShellLinkA* link = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkA, reinterpret_cast<void**>(&link));
    if (FAILED(result)) return result;
    IPersistFile* file = nullptr;
    result = link->lpVtbl->QueryInterface(link, IID_IPersistFile, reinterpret_cast<void**>(&file));
    // The first failure skips the later steps and is what the caller gets, so a target refused by
    // SetPath never reaches Save.
    if (SUCCEEDED(result)) result = link->lpVtbl->SetPath(link, target);
    if (SUCCEEDED(result)) result = link->lpVtbl->SetDescription(link, "Product Uninstall");
    if (SUCCEEDED(result)) result = file->lpVtbl->Save(file, path, TRUE);
    // The two interface pointers each carry a reference, so both are released whether or not the
    // steps above succeeded.
    if (file) file->lpVtbl->Release(file);
    link->lpVtbl->Release(link);
    return result;
  }
};

TEST_F(ShellLink, SaveWritesTheTargetAndDescription) {
  ASSERT_EQ(SaveLink("C:\\Program Files\\Product\\uninstall.exe", kLinkPath), S_OK);
  EXPECT_EQ(ReadHostFile(
                Host("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Uninstall.lnk")),
            "[Shell link]\r\nTarget=C:\\Program Files\\Product\\uninstall.exe\r\n"
            "Description=Product Uninstall\r\n");
  const kqtest::ProcessResult files = kqtest::RunKqMachine(root(), {"dump", "--files"});
  EXPECT_NE(files.out.find("Start Menu\\Programs\\Uninstall.lnk 9"), std::string::npos)
      << files.out;
}

TEST_F(ShellLink, FailuresOfPathsAndSlots) {
  // Save does not make missing folders. Win32 error 3 comes back wrapped as the HRESULT
  // 0x80070003.
  EXPECT_EQ(SaveLink("C:\\x.exe", u"C:\\Missing\\Folder\\Uninstall.lnk"),
            HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // 3 + 257 = 260 characters, one too many: the longest accepted target is 259, which with its
  // terminator fills the 260 of MAX_PATH.
  const std::string too_long = "C:\\" + std::string(257, 'x');
  EXPECT_EQ(SaveLink(too_long.c_str(), kLinkPath), E_INVALIDARG);
  EXPECT_EQ(SaveLink(too_long.substr(0, 259).c_str(), kLinkPath), S_OK) << "259 characters fit";

  IShellLinkA* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  char path[260];
  EXPECT_EQ(link->lpVtbl->GetPath(link, path, sizeof path, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(link->lpVtbl->SetArguments(link, "/x"), E_NOTIMPL);
  void* dispatch = nullptr;
  EXPECT_EQ(link->lpVtbl->QueryInterface(link, IID_IDispatch, &dispatch), E_NOINTERFACE);
  link->lpVtbl->Release(link);
}

TEST_F(ShellLink, OtherClassesAndRegistrations) {
  // Differs from the shell link's class id only in the last digit of its first field, so a loose
  // comparison of ids would show here.
  constexpr CLSID kOther = {0x00021402, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kOther, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);

  // Registered by address, so it must be revoked before this function returns. SaveLink gives up
  // as soon as creation fails and never touches the null link.
  IClassFactory refusing{&kRefusingTable};
  const DWORD cookie = kq::RegisterClassFactory(CLSID_ShellLink, &refusing);
  EXPECT_EQ(SaveLink("C:\\x.exe", kLinkPath), E_FAIL) << "the registration hides the built-in";
  kq::RevokeClassFactory(cookie);
  EXPECT_EQ(SaveLink("C:\\x.exe", kLinkPath), S_OK);
}

TEST_F(ShellLink, OleInitialisationCountsAndFailsWithCom) {
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE) << "counted with OleInitialize";
  CoUninitialize();
  // SetUp holds one initialisation, so the pair above went to two and back. The forced failure
  // lasts until it is reset with S_OK, and the failed call gets no matching OleUninitialize; the
  // last pair again leaves one for TearDown.
  kq::FailCoInitialize(E_OUTOFMEMORY);
  EXPECT_EQ(OleInitialize(nullptr), E_OUTOFMEMORY);
  kq::FailCoInitialize(S_OK);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  OleUninitialize();
}

}  // namespace
