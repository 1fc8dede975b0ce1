// Each Office route against its fake: the calls of a successful print in
// order, with their arguments, and where every failure ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/office_results.h"
#include "app/route_results.h"
#include "tests/app/office_route_fixture.h"

namespace {

using apptest::OfficeRoute;
using apptest::RouteRun;
using fakeoffice::Script;

using apptest::OfficeRoutes;

// The result that each slot named in a row's `failing` column returns. Its top bit is set, which
// is what marks an HRESULT as a failure; the literal does not fit a signed 32-bit number, hence
// the cast.
constexpr HRESULT kServerFault = static_cast<HRESULT>(0x80010105);

// Creation as every route does it: the class factory, the running state,
// and only then the route's own interface.
const std::vector<std::string> kCreation = {"create", "application.Run()",
                                            "application.QueryInterface()"};

// Takes the list by value and puts the three creation calls in front of it, so a case spells out
// just what its route does afterwards. Visio's six calls, for example, become a list of nine.
std::vector<std::string> Created(std::vector<std::string> calls) {
  calls.insert(calls.begin(), kCreation.begin(), kCreation.end());
  return calls;
}

// The lists are compared whole, so a call that is missing, added, moved or made with other
// arguments fails its case. That also holds the settings around a print in place: Word's
// options.50(0) has to come before application.195, and options.50(-1) after it.
TEST_F(OfficeRoutes, EachRoutePrintsWithTheCallsInOrder) {
  const struct {
    const OfficeRoute& route;
    // Each entry is an interface, a slot and its arguments. `*n` stands for n equal arguments in a
    // row: the path, I2 0, I2 1 and missing*13 make sixteen arguments for Word's open.
    std::vector<std::string> calls;
  } cases[] = {
      {apptest::kWordRoute,
       Created({
           "application.35()",
           "application.33()",
           "application.98(0)",
           "application.11()",
           R"(documents.22(BSTR "/docs/report.doc", I2 0, I2 1, missing*13))",
           "application.96()",
           "options.49()",
           "options.50(0)",
           "application.195(I2 0, missing*18)",
           "options.50(-1)",
           "application.98(0)",
           "application.120(I2 0, missing*2)",
       })},
      {apptest::kExcelRoute,
       Created({
           "application.281(0)",
           "application.282(0)",
           "application.120(0*2)",
           "application.52(0)",
           R"(workbooks.19(BSTR "/docs/sheet.xls", I2 0, I2 1, missing*12, 0))",
           "workbook.154(missing*8, 0)",
           "application.120(0*2)",
           "application.230(0)",
       })},
      {apptest::kPowerPointRoute,
       Created({
           "application.22()",
           "application.7()",
           R"(presentations.15(BSTR "/docs/talk.ppt", -1, 0*2))",
           "presentation.41()",
           "options.23()",
           "options.24(0)",
           R"(presentation.42(-1*2, BSTR "", 1, 0))",
           "options.24(-1)",
           "application.29()",
       })},
      {apptest::kVisioRoute,
       Created({
           "application.98()",
           "application.11()",
           R"(documents.13(BSTR "/docs/plan.vsd", 2))",
           R"(document.215(0*4, BSTR "", 0, BSTR "", 1, 0*2))",
           "document.37()",
           "application.16()",
       })},
      {apptest::kProjectRoute,
       Created({
           "application.0x138E get",
           "application.0x1425 put(I2 0)",
           R"(application.0x66(BSTR "/docs/plan.mpp", I2 1, I2 0, missing*14))",
           "application.0x6D(missing*8, I2 0)",
           "application.0x1425 put(I2 0)",
           "application.0x67(I4 0, missing)",
           "application.0x1390(I4 0)",
       })},
      {apptest::kWpsRoute,
       Created({
           "application.26()",
           "application.17()",
           R"(documents.21(BSTR "/docs/letter.wps", missing, I2 1, missing*6, I4 50001, )"
           "missing*6)",
           "document.121(missing*18)",
           "application.38(I2 0, missing*2)",
       })},
      {apptest::kEtRoute,
       Created({
           "application.21()",
           "application.16()",
           R"(workbooks.21(BSTR "/docs/sheet.et", missing*12))",
           "workbook.45(missing*2, I4 1, missing*5)",
           "application.82()",
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route.name);
    // Without a script function or a source, the route meets a fake with no fault set and prints
    // its own file.
    const RouteRun run = Run(c.route);
    EXPECT_EQ(run.result, kConversionSucceeded);
    EXPECT_EQ(run.calls, c.calls);
    EXPECT_TRUE(run.printed);
    // Whatever interfaces the route obtained have to be released by the time it returns; those
    // still held are listed in the message.
    EXPECT_TRUE(run.live_objects.empty()) << testing::PrintToString(run.live_objects);
    EXPECT_TRUE(run.problems.empty()) << testing::PrintToString(run.problems);
  }
}

// A row puts at most one fault in the route's way, or pairs an old release with a newer file
// format. It states the code, whether the application is still told to quit and, for some rows, a
// cleanup call that must happen regardless. The same fault can end differently from route to
// route, so check a row against its own route: a missing documents collection makes Word quit, but
// not Visio or WPS.
TEST_F(OfficeRoutes, FailuresEndWithTheirCodeAndReleaseEverything) {
  const struct {
    const char* name;
    const OfficeRoute& route;
    // False leaves Run out altogether, so such a row checks just the code, and its `quits` is not
    // looked at.
    bool registered;
    // Written without the parentheses and arguments that the entries of a call list carry.
    std::string failing;         // a slot that fails
    // Kept apart from a failing call because the codes differ: documents.22 failing ends in
    // kWordFailed, while documents.22 answering null ends in kWordNoDocument.
    std::string answering_null;  // a getter or open that hands back nothing
    // Set in two Project rows alone, where the open (0x66) or the print (0x6D) answers false
    // without the call itself being scripted to fail; both end in kProjectFailed.
    std::string answering_false;
    // Set only together with a source of a newer format. The upper-case .DOCX row holds the
    // extension check to ignoring case.
    std::u16string version;      // empty: a release that reads every format
    const char16_t* source;      // null: the route's own file
    int result;
    // The code alone does not tell this: kWordFailed comes without a quit when the version cannot
    // be read, and with one when the open or the print fails.
    bool quits;
    // Cleanup that a failed print must not skip: the option that Word and PowerPoint set back to
    // -1, and Visio's document.37().
    std::string also_called;  // a call made all the same
  } cases[] = {
      {"Word not registered", apptest::kWordRoute, false, "", "", "", u"", nullptr,
       kWordNotCreated, false, ""},
      {"Word refuses its interface", apptest::kWordRoute, true, "application.QueryInterface", "",
       "", u"", nullptr, kWordNotCreated, false, ""},
      {"Word does not run", apptest::kWordRoute, true, "application.Run", "", "", u"", nullptr,
       kWordNotCreated, false, ""},
      {"Word's version unreadable", apptest::kWordRoute, true, "application.35", "", "", u"",
       nullptr, kWordFailed, false, ""},
      {"Word 11.0 with .docx", apptest::kWordRoute, true, "", "", "", u"11.0",
       u"/docs/report.docx", kWordOldRelease, true, ""},
      {"Word 11.0 with .DOCX", apptest::kWordRoute, true, "", "", "", u"11.0",
       u"/docs/REPORT.DOCX", kWordOldRelease, true, ""},
      {"Word without documents", apptest::kWordRoute, true, "", "application.11", "", u"",
       nullptr, kWordFailed, true, ""},
      {"Word's open fails", apptest::kWordRoute, true, "documents.22", "", "", u"", nullptr,
       kWordFailed, true, ""},
      {"Word opens no document", apptest::kWordRoute, true, "", "documents.22", "", u"", nullptr,
       kWordNoDocument, true, ""},
      {"Word without options", apptest::kWordRoute, true, "", "application.96", "", u"", nullptr,
       kWordFailed, true, ""},
      {"Word's print fails", apptest::kWordRoute, true, "application.195", "", "", u"", nullptr,
       kWordFailed, true, "options.50(-1)"},

      {"Excel not registered", apptest::kExcelRoute, false, "", "", "", u"", nullptr,
       kExcelNotCreated, false, ""},
      {"Excel's version unreadable", apptest::kExcelRoute, true, "application.281", "", "", u"",
       nullptr, kExcelFailed, false, ""},
      {"Excel 10.0 with .xlsb", apptest::kExcelRoute, true, "", "", "", u"10.0",
       u"/docs/sheet.xlsb", kExcelOldRelease, true, ""},
      {"Excel without workbooks", apptest::kExcelRoute, true, "", "application.52", "", u"",
       nullptr, kExcelFailed, true, ""},
      {"Excel opens no workbook", apptest::kExcelRoute, true, "", "workbooks.19", "", u"",
       nullptr, kExcelNoWorkbook, true, ""},
      {"Excel's print fails", apptest::kExcelRoute, true, "workbook.154", "", "", u"", nullptr,
       kExcelFailed, true, ""},

      {"PowerPoint not registered", apptest::kPowerPointRoute, false, "", "", "", u"", nullptr,
       kPowerPointNotCreated, false, ""},
      {"PowerPoint 9.0 with .ppam", apptest::kPowerPointRoute, true, "", "", "", u"9.0",
       u"/docs/tools.ppam", kPowerPointOldRelease, true, ""},
      {"PowerPoint without presentations", apptest::kPowerPointRoute, true, "", "application.7",
       "", u"", nullptr, kPowerPointFailed, true, ""},
      {"PowerPoint opens no presentation", apptest::kPowerPointRoute, true, "",
       "presentations.15", "", u"", nullptr, kPowerPointNoPresentation, true, ""},
      {"PowerPoint without print options", apptest::kPowerPointRoute, true, "",
       "presentation.41", "", u"", nullptr, kPowerPointFailed, true, ""},
      {"PowerPoint's print fails", apptest::kPowerPointRoute, true, "presentation.42", "", "",
       u"", nullptr, kPowerPointFailed, true, "options.24(-1)"},

      {"Visio not registered", apptest::kVisioRoute, false, "", "", "", u"", nullptr,
       kVisioNotCreated, false, ""},
      {"Visio without documents", apptest::kVisioRoute, true, "", "application.11", "", u"",
       nullptr, kVisioFailed, false, ""},
      {"Visio opens no document", apptest::kVisioRoute, true, "", "documents.13", "", u"",
       nullptr, kVisioNoDocument, true, ""},
      {"Visio's print fails", apptest::kVisioRoute, true, "document.215", "", "", u"", nullptr,
       kVisioFailed, false, "document.37()"},

      {"Project not registered", apptest::kProjectRoute, false, "", "", "", u"", nullptr,
       kProjectNotCreated, false, ""},
      {"Project's property put fails", apptest::kProjectRoute, true, "application.0x1425", "",
       "", u"", nullptr, kProjectFailed, false, ""},
      {"Project does not open the file", apptest::kProjectRoute, true, "", "",
       "application.0x66", u"", nullptr, kProjectFailed, true, ""},
      {"Project does not print", apptest::kProjectRoute, true, "", "", "application.0x6D", u"",
       nullptr, kProjectFailed, true, ""},

      {"WPS not registered", apptest::kWpsRoute, false, "", "", "", u"", nullptr,
       kWpsNotCreated, false, ""},
      {"WPS without documents", apptest::kWpsRoute, true, "", "application.17", "", u"",
       nullptr, kWpsFailed, false, ""},
      {"WPS opens no document", apptest::kWpsRoute, true, "", "documents.21", "", u"", nullptr,
       kWpsNoDocument, true, ""},
      {"WPS's print fails", apptest::kWpsRoute, true, "document.121", "", "", u"", nullptr,
       kWpsFailed, false, ""},

      {"ET not registered", apptest::kEtRoute, false, "", "", "", u"", nullptr, kEtNotCreated,
       false, ""},
      {"ET without workbooks", apptest::kEtRoute, true, "", "application.16", "", u"", nullptr,
       kEtFailed, true, ""},
      {"ET opens no workbook", apptest::kEtRoute, true, "", "workbooks.21", "", u"", nullptr,
       kEtNoWorkbook, true, ""},
      {"ET's print fails", apptest::kEtRoute, true, "workbook.45", "", "", u"", nullptr,
       kEtFailed, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The route is called directly on its own file and has to fail at creation; there is no record
    // of calls, quit or live objects to compare.
    if (!c.registered) {
      EXPECT_EQ(c.route.print(c.route.source), c.result);
      continue;
    }
    // The lambda copies the row's faults into the script for this run. Blank columns are left out,
    // since an empty string would otherwise be entered as a slot name or replace the script's
    // version.
    const RouteRun run = Run(
        c.route,
        [&c](Script& script) {
          if (!c.failing.empty()) script.failing[c.failing] = kServerFault;
          if (!c.answering_null.empty()) script.answering_null.insert(c.answering_null);
          if (!c.answering_false.empty()) script.answering_false.insert(c.answering_false);
          if (!c.version.empty()) script.version = c.version;
        },
        c.source);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.quit, c.quits) << testing::PrintToString(run.calls);
    // This holds for the rows whose print call was made and failed as well: reaching the print
    // slot is not enough to count as printed.
    EXPECT_FALSE(run.printed);
    EXPECT_TRUE(run.live_objects.empty()) << testing::PrintToString(run.live_objects);
    EXPECT_TRUE(run.problems.empty()) << testing::PrintToString(run.problems);
    if (!c.also_called.empty()) {
      // Matches the whole entry, arguments included, so options.50(0) does not satisfy a row that
      // asks for options.50(-1). Its place in the order is not checked.
      EXPECT_NE(std::find(run.calls.begin(), run.calls.end(), c.also_called), run.calls.end())
          << testing::PrintToString(run.calls);
    }
  }
}

}  // namespace
