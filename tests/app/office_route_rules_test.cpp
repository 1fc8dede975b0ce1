// The rules the Office routes share: the release rule for new formats, the
// boolean property read before opening, the PowerPoint mutex, and how the
// application object is created.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/application_object.h"
#include "app/com_ptr.h"
#include "app/library_start.h"
#include "app/office_results.h"
#include "app/route_results.h"
#include "app/word_interfaces.h"
#include "platform/core/named_mutex.h"
#include "platform/core/windows_errors.h"
#include "tests/app/office_route_fixture.h"

namespace {

using apptest::OfficeRoute;
using apptest::OfficeRoutes;
using apptest::RouteRun;
using fakeoffice::Script;

// Matches the whole recorded text, arguments included, so "application.34(0)" is not found by a
// put of another value.
bool Called(const RouteRun& run, const std::string& call) {
  return std::find(run.calls.begin(), run.calls.end(), call) != run.calls.end();
}

TEST_F(OfficeRoutes, OnlyNewFormatsOnOldReleasesAreRefused) {
  const struct {
    const OfficeRoute& route;
    std::u16string version;
    const char16_t* source;
    int result;
  } cases[] = {
      {apptest::kWordRoute, u"11.0", u"/docs/report.doc", kConversionSucceeded},
      {apptest::kWordRoute, u"10.0", u"/docs/report.dotm", kWordOldRelease},
      {apptest::kWordRoute, u"9.0", u"/docs/report.Docm", kWordOldRelease},
      // Versions compare exactly.
      {apptest::kWordRoute, u"11.0 ", u"/docs/report.docx", kConversionSucceeded},
      {apptest::kWordRoute, u"12.0", u"/docs/report.docx", kConversionSucceeded},
      {apptest::kWordRoute, u"12.0", u"/docs/report.dotx", kConversionSucceeded},
      {apptest::kWordRoute, u"12.0", u"/docs/report.docm", kConversionSucceeded},
      {apptest::kWordRoute, u"12.0", u"/docs/report.dotm", kConversionSucceeded},
      // The only dot is in a folder's name: no extension at all.
      {apptest::kWordRoute, u"11.0", u"/docs/old.docx/report", kConversionSucceeded},
      // A dot in the first character never counts.
      {apptest::kWordRoute, u"11.0", u".docx", kConversionSucceeded},
      {apptest::kExcelRoute, u"11.0", u"/docs/sheet.xlam", kExcelOldRelease},
      {apptest::kExcelRoute, u"11.0", u"/docs/sheet.xls", kConversionSucceeded},
      {apptest::kExcelRoute, u"12.0", u"/docs/sheet.xltm", kConversionSucceeded},
      {apptest::kPowerPointRoute, u"10.0", u"/docs/talk.POTM", kPowerPointOldRelease},
      {apptest::kPowerPointRoute, u"10.0", u"/docs/talk.pps", kConversionSucceeded},
      {apptest::kPowerPointRoute, u"12.0", u"/docs/talk.pptx", kConversionSucceeded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.route.name) + " " + testing::PrintToString(c.version) + " " +
                 testing::PrintToString(std::u16string(c.source)));
    // The lambda may hold c by reference because Run calls the script before it returns.
    const RouteRun run = Run(
        c.route, [&c](Script& script) { script.version = c.version; }, c.source);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.printed, c.result == kConversionSucceeded);
    // Expected for refused files too: the version is read from a running application, which must
    // be quit and released even though nothing was opened for printing.
    EXPECT_TRUE(run.quit);
    EXPECT_TRUE(run.live_objects.empty()) << testing::PrintToString(run.live_objects);
  }
}

// VARIANT_TRUE is -1, but an application may answer 1. Word, Excel and Visio clear the property
// for either value, WPS and ET for -1 alone.
TEST_F(OfficeRoutes, BooleanPropertyIsClearedAsEachApplicationReadsTrue) {
  const struct {
    const OfficeRoute& route;
    std::string clearing;  // the put that sets it to false
    bool clears_one;       // any non-zero value reads true, not only -1
  } cases[] = {
      {apptest::kWordRoute, "application.34(0)", true},
      {apptest::kExcelRoute, "application.283(0*2)", true},
      {apptest::kVisioRoute, "application.99(0)", true},
      {apptest::kWpsRoute, "application.27(0)", false},
      {apptest::kEtRoute, "application.22(0)", false},
  };
  for (const auto& c : cases) {
    for (const SHORT value : {SHORT{1}, SHORT{-1}}) {
      SCOPED_TRACE(std::string(c.route.name) + " reading " + std::to_string(value));
      const RouteRun run = Run(c.route, [value](Script& script) { script.visible = value; });
      EXPECT_EQ(run.result, kConversionSucceeded);
      // Also demands that the put is absent: WPS reading 1 gives false || false, so finding
      // "application.27(0)" would fail, while Word reading 1 must have made its put.
      EXPECT_EQ(Called(run, c.clearing), value == -1 || c.clears_one)
          << testing::PrintToString(run.calls);
    }
  }
}

// Checks by position instead of by search, because the put has to follow the read directly.
TEST_F(OfficeRoutes, ProjectClearsItsBooleanPropertyWhenTrue) {
  const RouteRun run =
      Run(apptest::kProjectRoute, [](Script& script) { script.visible = VARIANT_TRUE; });
  EXPECT_EQ(run.result, kConversionSucceeded);
  // Guards the indexing of calls[3] and calls[4] below.
  ASSERT_GE(run.calls.size(), 5u);
  EXPECT_EQ(run.calls[3], "application.0x138E get");
  EXPECT_EQ(run.calls[4], "application.0x138E put(I2 0)");
}

void ExpectPowerPointMutexFree() { apptest::ExpectMutexFree(u"KVBC_PPT_SINGLE"); }

// Each row leaves the route at a different point, and the mutex must be free after all of them;
// one exit that kept it would block the next process that prints.
TEST_F(OfficeRoutes, PowerPointMutexIsFreeAfterEveryExit) {
  const struct {
    const char* name;
    // Null leaves the fake at its defaults, since Run tests the function before calling it.
    std::function<void(Script&)> script;
    int result;
  } cases[] = {
      {"printed", nullptr, kConversionSucceeded},
      {"old release", [](Script& s) { s.version = u"11.0"; }, kPowerPointOldRelease},
      {"version unreadable", [](Script& s) { s.failing["application.22"] = E_FAIL; },
       kPowerPointFailed},
      {"no presentation", [](Script& s) { s.answering_null.insert("presentations.15"); },
       kPowerPointNoPresentation},
      {"print fails", [](Script& s) { s.failing["presentation.42"] = E_FAIL; },
       kPowerPointFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The new format is needed for the old release row: a .ppt file would print on 11.0 and never
    // reach the refusal.
    EXPECT_EQ(Run(apptest::kPowerPointRoute, c.script, u"/docs/talk.pptx").result, c.result);
    ExpectPowerPointMutexFree();
  }
  SCOPED_TRACE("not registered");
  // Run's fake is gone once Run returns, so nothing is registered here and creation fails while
  // the route holds the mutex.
  EXPECT_EQ(PrintWithPowerPoint(u"/docs/talk.ppt"), kPowerPointNotCreated);
  ExpectPowerPointMutexFree();
}

// Another thread has to hold the mutex, because a Windows mutex lets its owning thread wait again
// without blocking.
TEST_F(OfficeRoutes, PowerPointWaitsForItsMutex) {
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, u"KVBC_PPT_SINGLE");
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    // Set only after the wait succeeds, so the main thread can't start the route before the mutex
    // is really taken.
    holding = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  });
  while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  fakeoffice::FakeApplication fake(fakeoffice::PowerPointKind());
  std::atomic<bool> created_early{false};
  // Creation is itself a recorded call, so anything the route does with PowerPoint before the
  // release sets the flag.
  fake.script.on_call = [&](const std::string&) {
    if (!release) created_early = true;
  };
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The flag goes up before the holder lets the mutex go, so a route that waited properly always
    // finds it set and can't be reported as early.
    release = true;
  });
  EXPECT_EQ(PrintWithPowerPoint(u"/docs/talk.ppt"), kConversionSucceeded);
  EXPECT_FALSE(created_early);
  // Both threads use local variables by reference, and destroying a std::thread that is still
  // joinable ends the program.
  releaser.join();
  holder.join();
  ExpectPowerPointMutexFree();
}

// A thread that ends while owning a mutex leaves it abandoned. The next wait returns
// WAIT_ABANDONED instead of WAIT_OBJECT_0 but still gives ownership, so the route must carry on
// and release it like any other.
TEST_F(OfficeRoutes, PowerPointTakesAnAbandonedMutexAndReleasesIt) {
  std::thread([] {
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, u"KVBC_PPT_SINGLE");
    WaitForSingleObject(mutex, INFINITE);
    CloseHandle(mutex);  // ends owning it
  }).join();
  EXPECT_EQ(Run(apptest::kPowerPointRoute).result, kConversionSucceeded);
  ExpectPowerPointMutexFree();
}

// Stopping the library takes its mutexes away. The wait then fails, and the route returns before
// even the "create" call.
TEST_F(OfficeRoutes, PowerPointWithoutItsMutexCreatesNothing) {
  StopLibrary();
  const RouteRun run = Run(apptest::kPowerPointRoute);
  EXPECT_EQ(run.result, kMutexWaitFailed);
  EXPECT_TRUE(run.calls.empty()) << testing::PrintToString(run.calls);
}

TEST_F(OfficeRoutes, ApplicationObjectByClassIdentifierText) {
  fakeoffice::FakeApplication word(fakeoffice::WordKind());
  ComPtr<WordApplication> application;
  // Text in braces is read as a class identifier, and lower-case hex digits are accepted.
  EXPECT_EQ(CreateApplicationObject(u"{4b510001-0000-4000-8000-00000000f001}",
                                    WordApplication::kIid, application.ReceiveAny()),
            S_OK);
  EXPECT_TRUE(application);
  // Released before the checks below, since a reference still held would show among the live
  // objects.
  application.Reset();
  EXPECT_EQ(word.calls(), (std::vector<std::string>{"create", "application.Run()",
                                                    "application.QueryInterface()"}));
  EXPECT_TRUE(word.LiveObjects().empty());

  // Only the closing brace is missing, and that is enough for refusal; the pointer stays empty.
  EXPECT_EQ(CreateApplicationObject(u"{4B510001-0000-4000-8000-00000000F001", WordApplication::kIid,
                                    application.ReceiveAny()),
            CO_E_CLASSSTRING);
  EXPECT_FALSE(application);
}

TEST_F(OfficeRoutes, ApplicationObjectRefusesWhatCannotBeCreated) {
  fakeoffice::FakeApplication word(fakeoffice::WordKind());
  ComPtr<WordApplication> application;
  const std::string too_long(60, 'W');
  // Sixty characters exceed what the narrow variant can convert, and it reports that instead of
  // looking up a shortened name.
  EXPECT_EQ(CreateApplicationObjectA(too_long.c_str(), WordApplication::kIid,
                                     application.ReceiveAny()),
            HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  // Well-formed but unregistered: the fake answers for Word, not for this name.
  EXPECT_EQ(CreateApplicationObject(u"Writer.Application", WordApplication::kIid,
                                    application.ReceiveAny()),
            CO_E_CLASSSTRING);
  // Outside COM's initialisation.
  CoUninitialize();
  EXPECT_EQ(CreateApplicationObject(u"Word.Application", WordApplication::kIid,
                                    application.ReceiveAny()),
            CO_E_NOTINITIALIZED);
  // The route does not initialise COM itself; it relies on its caller and reports the failure as
  // an application that could not be created.
  EXPECT_EQ(PrintWithWord(u"/docs/report.doc"), kWordNotCreated);
  // Restores the balance for TearDown, which calls CoUninitialize once more. S_OK rather than
  // S_FALSE confirms that COM was fully shut down in between.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_FALSE(application);
  EXPECT_TRUE(word.calls().empty());
}

}  // namespace
