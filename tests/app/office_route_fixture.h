// The Office routes run against their fakes on a machine of the test's own,
// inside COM's initialisation and with the library's mutexes made, as the
// converter runs them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/routes.h"
#include "platform/com/com.h"
#include "tests/app/app_machine.h"
#include "tests/app/fake_office.h"

namespace apptest {

struct OfficeRoute {
  const char* name;
  int (*print)(LPCWSTR source);
  fakeoffice::FakeKind (*kind)();
  const char16_t* source;  // a file the route takes
};

inline const OfficeRoute kWordRoute{"Word", PrintWithWord, fakeoffice::WordKind,
                                    u"/docs/report.doc"};
inline const OfficeRoute kExcelRoute{"Excel", PrintWithExcel, fakeoffice::ExcelKind,
                                     u"/docs/sheet.xls"};
inline const OfficeRoute kPowerPointRoute{"PowerPoint", PrintWithPowerPoint,
                                          fakeoffice::PowerPointKind, u"/docs/talk.ppt"};
inline const OfficeRoute kVisioRoute{"Visio", PrintWithVisio, fakeoffice::VisioKind,
                                     u"/docs/plan.vsd"};
inline const OfficeRoute kProjectRoute{"Project", PrintWithProject, fakeoffice::ProjectKind,
                                       u"/docs/plan.mpp"};
inline const OfficeRoute kWpsRoute{"WPS", PrintWithWps, fakeoffice::WpsKind, u"/docs/letter.wps"};
inline const OfficeRoute kEtRoute{"ET", PrintWithEt, fakeoffice::EtKind, u"/docs/sheet.et"};

// What one run of a route left behind.
struct RouteRun {
  int result = 0;
  std::vector<std::string> calls;
  bool printed = false;
  bool quit = false;
  std::vector<std::string> live_objects;
  std::vector<std::string> problems;
};

class OfficeRoutes : public LibraryMachineTest {
 protected:
  void SetUp() override {
    LibraryMachineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    LibraryMachineTest::TearDown();
  }

  // Runs the route against its fake, scripted by `script`; `source` null:
  // the route's own file.
  static RouteRun Run(const OfficeRoute& route,
                      const std::function<void(fakeoffice::Script&)>& script = nullptr,
                      const char16_t* source = nullptr) {
    fakeoffice::FakeApplication fake(route.kind());
    if (script) script(fake.script);
    RouteRun run;
    run.result = route.print(source ? source : route.source);
    run.calls = fake.calls();
    run.printed = fake.printed();
    run.quit = fake.quit();
    run.live_objects = fake.LiveObjects();
    run.problems = fake.problems();
    return run;
  }
};

}  // namespace apptest
