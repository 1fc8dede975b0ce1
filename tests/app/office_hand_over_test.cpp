// An Office document converted from start to end: what the virtual printer's
// driver sees when the application prints, and what is left afterwards; in
// process against a fake application, and Mervane run as a process, where no
// application exists.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/convert_one_file.h"
#include "app/office_results.h"
#include "app/registry_values.h"
#include "app/route_results.h"
#include "platform/spooler/spooler.h"
#include "tests/app/app_machine.h"
#include "tests/app/fake_office.h"
#include "tests/app/registry_reading.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using apptest::ReadProductDword;
using apptest::ReadProductString;
using apptest::Wide;
using fakeoffice::FakeApplication;

// What the printer driver would read while the application prints.
struct DriverView {
  std::u16string default_printer;
  // The four registry fields are optional so that a value missing during the print can be told
  // from one holding zero or an empty text.
  std::optional<DWORD> batch;
  std::optional<DWORD> font_embed;
  std::optional<std::u16string> dest_name;
  std::optional<std::u16string> folder;
};

class OfficeHandOver : public apptest::AppMachineTest {
 protected:
  // Makes an ordinary printer the default beside the virtual one, so a test can see both the
  // switch during printing and the return to Office Laser afterwards.
  void SetUp() override {
    AppMachineTest::SetUp();
    AddPrinter(u"Office Laser", u"Laser Driver");
    AddPrinter(u"Kovra Quillet Printer", u"Kovra Quillet Printer Driver");
    ASSERT_TRUE(SetDefaultPrinterW(u"Office Laser"));
  }

  // Watches the fake's print call.
  static void SeePrint(FakeApplication* application, const std::string& print_call,
                       std::optional<DriverView>* view) {
    // The callback takes print_call by value because the reference may end with this call, but
    // keeps view as a bare pointer, so the caller's optional must outlive the conversion.
    application->script.on_call = [print_call, view](const std::string& call) {
      // Compares the beginning only, so arguments don't matter. The opening bracket in the
      // callers' text ends the number: "application.195(" can't match a call to 1950.
      if (call.compare(0, print_call.size(), print_call) != 0) return;
      *view = DriverView{DefaultPrinter(), ReadProductDword(HKEY_CURRENT_USER, kBatchValue),
                         ReadProductDword(HKEY_CURRENT_USER, kFontEmbedValue),
                         ReadProductString(HKEY_CURRENT_USER, kDestNameValue),
                         ReadProductString(HKEY_CURRENT_USER, kFolderValue)};
    };
  }

  // An empty optional equals neither 0u nor an empty text, so these checks require the values to
  // be present and cleared; deleting them would fail. The batch value is checked under both
  // registry roots.
  void ExpectEverythingRestored() {
    EXPECT_EQ(DefaultPrinter(), u"Office Laser");
    EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kBatchValue), 0u);
    EXPECT_EQ(ReadProductDword(HKEY_LOCAL_MACHINE, kBatchValue), 0u);
    EXPECT_EQ(ReadProductString(HKEY_CURRENT_USER, kDestNameValue), u"");
    EXPECT_EQ(ReadProductString(HKEY_CURRENT_USER, kFolderValue), u"");
  }

  // Mervane on a fresh machine, answered as a user would: the source, then
  // the destination.
  kqtest::ProcessResult RunMervane(const std::string& source) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // process starts.
    std::ofstream(source) << "hello\n";
    kqtest::ProcessOptions options;
    options.input = source + "\n" + folder_.Join("out") + "\n";
    return kqtest::RunProgram(kqtest::BuiltProgram("Mervane"), {}, options);
  }

  kqtest::TempDir folder_;
};

TEST_F(OfficeHandOver, WordPrintsToTheVirtualPrinterWithTheDestinationNamed) {
  FakeApplication word(fakeoffice::WordKind());
  std::optional<DriverView> view;
  SeePrint(&word, "application.195(", &view);

  const std::string source = folder_.Join("report.doc");
  const std::string destination = folder_.Join("out.pdf");
  EXPECT_EQ(ConvertOneFile(source.c_str(), destination.c_str()), kConversionSucceeded);

  // Stays empty if the print call never came; stopping here keeps the lines below from reading an
  // empty optional.
  ASSERT_TRUE(view);
  EXPECT_EQ(view->default_printer, u"Kovra Quillet Printer");
  EXPECT_EQ(view->batch, 1u);
  EXPECT_EQ(view->font_embed, 2u);
  // The destination reaches the driver in two parts, the file name with its extension here and the
  // folder in the next check.
  EXPECT_EQ(view->dest_name, u"out.pdf");
  EXPECT_EQ(view->folder, Wide(folder_.path()));
  EXPECT_TRUE(word.printed());
  EXPECT_TRUE(word.LiveObjects().empty());
  ExpectEverythingRestored();
}

// Word is tried first and its failure is not final: Excel then gets the same page, and when Excel
// fails too its code is the one returned.
TEST_F(OfficeHandOver, HtmlGoesToExcelOnlyWhenWordFails) {
  const struct {
    const char* name;
    bool word_registered;
    // The fake's name for the call to fail with E_FAIL; empty leaves Word working.
    std::string word_failing;
    std::string excel_answering_null;
    int result;
    bool excel_called;
  } cases[] = {
      {"Word prints", true, "", "", kConversionSucceeded, false},
      {"Word's open fails, Excel prints", true, "documents.22", "", kConversionSucceeded, true},
      {"no Word, Excel prints", false, "", "", kConversionSucceeded, true},
      {"both fail: Excel's result", true, "documents.22", "workbooks.19", kExcelNoWorkbook,
       true},
  };
  const std::string source = folder_.Join("page.html");
  const std::string destination = folder_.Join("page.pdf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Left empty, no Word fake exists for that row, which is how an unregistered Word is played.
    // Both fakes are new in each round, so their recorded calls belong to one row.
    std::optional<FakeApplication> word;
    if (c.word_registered) {
      word.emplace(fakeoffice::WordKind());
      if (!c.word_failing.empty()) word->script.failing[c.word_failing] = E_FAIL;
    }
    FakeApplication excel(fakeoffice::ExcelKind());
    if (!c.excel_answering_null.empty()) {
      excel.script.answering_null.insert(c.excel_answering_null);
    }
    std::optional<DriverView> view;
    SeePrint(&excel, "workbook.154(", &view);

    EXPECT_EQ(ConvertOneFile(source.c_str(), destination.c_str()), c.result);
    // Checks both directions: when Word prints, Excel must not even be created.
    EXPECT_EQ(!excel.calls().empty(), c.excel_called);
    if (c.excel_called && c.result == kConversionSucceeded) {
      ASSERT_TRUE(view);
      EXPECT_EQ(view->default_printer, u"Kovra Quillet Printer");
      EXPECT_EQ(view->dest_name, u"page.pdf");
    }
    EXPECT_TRUE(excel.LiveObjects().empty());
    if (word) {
      EXPECT_TRUE(word->LiveObjects().empty());
    }
    // Holds for the failing row as well, so the printer and registry values must be put back on
    // the error path too.
    ExpectEverythingRestored();
  }
}

// With no application to create, the code shows which route was tried last: .rtf ends with Word's,
// while .htm ends with Excel's because Excel follows a failed Word.
TEST_F(OfficeHandOver, MervaneEndsOfficeDocumentsWithTheirCreationCode) {
  ResetMachine();
  const struct {
    const char* file;
    int result;
  } cases[] = {
      {"notes.doc", kWordNotCreated},  {"notes.xlsx", kExcelNotCreated},
      {"notes.ppt", kPowerPointNotCreated}, {"notes.vsd", kVisioNotCreated},
      {"notes.mpp", kProjectNotCreated},    {"notes.wps", kWpsNotCreated},
      {"notes.et", kEtNotCreated},          {"notes.rtf", kWordNotCreated},
      {"notes.htm", kExcelNotCreated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const kqtest::ProcessResult run = RunMervane(folder_.Join(c.file));
    // A process exit status keeps only the low eight bits, so the result is cut the same way
    // before comparing; 0x123 would arrive as 0x23.
    EXPECT_TRUE(run.ExitedWith(c.result & 0xFF)) << run.exit_status << run.err;
  }
}

// The extension leads to the class txtfile, whose print command runs with %1 replaced by the
// source path. Here the command is a plain copy, so the copied file proves it ran. The space in
// "my notes.txt" makes the quotes around %1 matter.
TEST_F(OfficeHandOver, MervanePrintsTextThroughTheRegisteredCommand) {
  ResetMachine();
  const std::string printed = folder_.Join("printed.txt");
  Machine({"reg", "set", "HKCR", ".txt", "", "REG_SZ", "txtfile"});
  Machine({"reg", "set", "HKCR", "txtfile\\shell\\print\\command", "", "REG_SZ",
           "cp \"%1\" \"" + printed + "\""});
  const kqtest::ProcessResult run = RunMervane(folder_.Join("my notes.txt"));
  EXPECT_TRUE(run.ExitedWith(0)) << run.exit_status << run.err;
  std::ostringstream text;
  // If the command never ran there is no file to read, text stays empty and the comparison fails.
  text << std::ifstream(printed).rdbuf();
  EXPECT_EQ(text.str(), "hello\n");
}

}  // namespace
