// The per-file core: the route chosen by the source's extension, the
// registry values the printer driver sees while it runs, and the conversion
// mutex, watched through fake routes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/convert_file.h"
#include "app/library_start.h"
#include "app/registry_values.h"
#include "app/route_dispatch.h"
#include "platform/com/com.h"
#include "platform/core/last_error.h"
#include "platform/core/named_mutex.h"
#include "tests/app/app_machine.h"
#include "tests/app/registry_reading.h"
#include "tests/app/route_fakes.h"

namespace {

using apptest::FakeRoutes;
using apptest::ReadProductDword;
using apptest::ReadProductString;

class RouteByType : public apptest::LibraryMachineTest {
 protected:
  // Reduces the records to their names, so one comparison checks which routes ran, how often and
  // in what order.
  static std::vector<std::string> RoutesCalled() {
    std::vector<std::string> names;
    for (const apptest::RouteCall& call : FakeRoutes::calls()) names.push_back(call.route);
    return names;
  }

  // As a member it is built before the test body runs, so each test starts with the fakes
  // installed, no recorded calls and every result 0.
  FakeRoutes routes_;
};

// Called after refused, completed and taken-over conversions alike: a return path that kept the
// mutex would block the next conversion from another thread.
void ExpectConversionMutexFree() { apptest::ExpectMutexFree(u"KVBC_SC_MUTEX"); }

// Upper-cases the characters at even indexes, so "xlsx" becomes "XlSx" and "et" becomes "Et".
// Every extension in the table then holds both cases, and a comparison with only the lower or only
// the upper spelling would miss it.
std::string MixCase(const std::string& text) {
  std::string mixed = text;
  for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = static_cast<char>(toupper(mixed[i]));
  return mixed;
}

TEST_F(RouteByType, EveryExtensionInMixedCaseReachesItsRoute) {
  const struct {
    const char* extension;
    const char* route;
    FileTypeCode type;  // as the image route is told
  } cases[] = {
      {"xls", "excel", kNoFileType},
      {"xlsx", "excel", kNoFileType},
      {"xlt", "excel", kNoFileType},
      {"xltx", "excel", kNoFileType},
      {"xlsm", "excel", kNoFileType},
      {"xlsb", "excel", kNoFileType},
      {"xlam", "excel", kNoFileType},
      {"xltm", "excel", kNoFileType},
      {"doc", "word", kNoFileType},
      {"docx", "word", kNoFileType},
      {"dot", "word", kNoFileType},
      {"dotx", "word", kNoFileType},
      {"docm", "word", kNoFileType},
      {"dotm", "word", kNoFileType},
      {"ppt", "powerpoint", kNoFileType},
      {"pptx", "powerpoint", kNoFileType},
      {"pot", "powerpoint", kNoFileType},
      {"potx", "powerpoint", kNoFileType},
      {"pptm", "powerpoint", kNoFileType},
      {"ppsx", "powerpoint", kNoFileType},
      {"ppsm", "powerpoint", kNoFileType},
      {"potm", "powerpoint", kNoFileType},
      {"ppam", "powerpoint", kNoFileType},
      {"mpp", "project", kNoFileType},
      {"mppx", "project", kNoFileType},
      {"vsd", "visio", kNoFileType},
      {"vsdx", "visio", kNoFileType},
      {"txt", "shell", kNoFileType},
      {"text", "shell", kNoFileType},
      {"rtf", "word", kNoFileType},
      {"htm", "word", kNoFileType},
      {"html", "word", kNoFileType},
      {"shtml", "word", kNoFileType},
      {"wps", "wps", kNoFileType},
      {"et", "et", kNoFileType},
      {"bmp", "image", kBmpFile},
      {"dib", "image", kBmpFile},
      {"gif", "image", kGifFile},
      {"jpg", "image", kJpegFile},
      {"jpeg", "image", kJpegFile},
      {"jpe", "image", kJpegFile},
      {"tif", "image", kTiffFile},
      {"tiff", "image", kTiffFile},
      {"png", "image", kPngFile},
      {"pdf", "pdf", kPdfFile},
  };
  for (const auto& c : cases) {
    const std::u16string source = apptest::Wide("/in/file." + MixCase(c.extension));
    SCOPED_TRACE(MixCase(c.extension));
    // The record is shared by all rows; without this the count of one below would fail from the
    // second row on.
    FakeRoutes::calls().clear();
    EXPECT_EQ(ConvertFileW(source.c_str(), u"/out/x.pdf", 1), 0);
    // Fatal on failure, because the next line indexes the first record.
    ASSERT_EQ(FakeRoutes::calls().size(), 1u);
    const apptest::RouteCall& call = FakeRoutes::calls()[0];
    EXPECT_EQ(call.route, c.route);
    EXPECT_EQ(call.source, source);
    EXPECT_TRUE(call.inside_com);
    // The fakes for the other routes receive no destination and record an empty one, so only the
    // image and PDF rows can compare it.
    if (c.type != kNoFileType) {
      EXPECT_EQ(call.type, c.type);
      EXPECT_EQ(call.destination, u"/out/x.pdf");
    }
  }
}

TEST_F(RouteByType, RefusedInputsRunNoRouteButStillWriteFontEmbed) {
  // 1 + 255 + 4 = 260 characters, the shortest length that is refused.
  const std::u16string too_long = u"/" + std::u16string(255, u'a') + u".doc";
  ASSERT_EQ(too_long.size(), 260u);
  const struct {
    const char* name;
    const char16_t* source;
    const char16_t* destination;
  } cases[] = {
      {"dot only in a folder", u"C:\\a.b\\file", u"C:\\out\\x.pdf"},
      {"dot only first", u".pdf", u"/out/x.pdf"},
      {"no dot", u"noext", u"/out/x.pdf"},
      {"empty extension", u"x.", u"/out/x.pdf"},
      {"unknown extension", u"/in/x.xyz", u"/out/x.pdf"},
      {"empty source", u"", u"/out/x.pdf"},
      {"null source", nullptr, u"/out/x.pdf"},
      {"empty destination", u"/in/x.doc", u""},
      {"null destination", u"/in/x.doc", nullptr},
      {"source too long", too_long.c_str(), u"/out/x.pdf"},
      {"destination too long", u"/in/x.doc", too_long.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row puts 0 back first, so the 2 read after the call must have been written by that call
    // and not by the row before. It also shows that the write comes before the arguments are
    // refused.
    const DWORD no_embedding = 0;
    WriteProductValue(kFontEmbedValue, &no_embedding, REG_DWORD);
    EXPECT_EQ(ConvertFileW(c.source, c.destination, 1), -1);
    EXPECT_TRUE(FakeRoutes::calls().empty());
    EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kFontEmbedValue), 2u);
    ExpectConversionMutexFree();
  }
  // No value at all, as opposed to the empty string a finished conversion leaves. This must be
  // checked before the accepted conversion below, which writes the destination name.
  EXPECT_FALSE(ReadProductString(HKEY_CURRENT_USER, kDestNameValue));
  EXPECT_FALSE(ReadProductString(HKEY_CURRENT_USER, kFolderValue));

  // One character less fits.
  const std::u16string longest = too_long.substr(1);
  // Dropping the leading slash leaves 259 characters. Passing the same text as source and
  // destination tests both limits in one call.
  EXPECT_EQ(ConvertFileW(longest.c_str(), longest.c_str(), 1), 0);
  EXPECT_EQ(RoutesCalled(), std::vector<std::string>{"word"});
}

TEST_F(RouteByType, DriverSeesDestNameAndFolderOnlyWhileTheRouteRuns) {
  const struct {
    const char16_t* destination;
    const char16_t* dest_name;
    const char16_t* folder;  // "stale": left unwritten
  } cases[] = {
      {u"C:\\out\\x.pdf", u"x.pdf", u"C:\\out"},
      {u"/home/u/out/x.pdf", u"x.pdf", u"/home/u/out"},
      {u"/home/u/a\\b/x.pdf", u"x.pdf", u"/home/u/a\\b"},
      {u"x.pdf", u"x.pdf", u"stale"},
      {u"/x.pdf", u"/x.pdf", u"stale"},  // the first character is never a separator
  };
  // A result other than 0 shows that clearing the registry values afterwards does not replace what
  // the route returned.
  FakeRoutes::results()["pdf"] = 42;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.destination)));
    FakeRoutes::calls().clear();
    // Set before each call, so a destination without a usable separator is recognised by the route
    // still seeing "stale". In the third row the cut falls at the last slash, and the backslash
    // before it stays in the folder.
    SetFolderValue(u"stale");
    EXPECT_EQ(ConvertFileW(u"/in/a.pdf", c.destination, 1), 42);
    ASSERT_EQ(FakeRoutes::calls().size(), 1u);
    const apptest::RouteCall& call = FakeRoutes::calls()[0];
    EXPECT_EQ(call.destination, c.destination);
    // These two were read by the fake while the route ran; the reads further down show the state
    // after the call.
    EXPECT_EQ(call.dest_name, c.dest_name);
    EXPECT_EQ(call.folder, c.folder);

    // Both values are emptied, not deleted: a missing value would not compare equal to an empty
    // string. The folder is emptied even in the rows that never wrote it.
    EXPECT_EQ(ReadProductString(HKEY_CURRENT_USER, kDestNameValue), u"");
    EXPECT_EQ(ReadProductString(HKEY_CURRENT_USER, kFolderValue), u"");
    EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kFontEmbedValue), 2u);
    ExpectConversionMutexFree();
  }
}

// Shows the order of the steps: the font value is already written when the wait fails, while the
// destination name is not. The result -5 also tells a failed wait from refused arguments, which
// give -1.
TEST_F(RouteByType, WithoutLibraryStartTheWaitFails) {
  StopLibrary();
  EXPECT_EQ(ConvertFileW(u"/in/x.doc", u"/out/x.pdf", 1), -5);
  EXPECT_TRUE(FakeRoutes::calls().empty());
  EXPECT_EQ(ReadProductDword(HKEY_CURRENT_USER, kFontEmbedValue), 2u);
  EXPECT_FALSE(ReadProductString(HKEY_CURRENT_USER, kDestNameValue));
}

TEST_F(RouteByType, HtmlGoesToExcelOnlyWhenWordFailsAndTextAlwaysSucceeds) {
  // When Word and Excel both fail, Excel's result is the one returned: -31 then -36 gives -36. In
  // the first row Excel's 9 must never appear, since Word succeeded. The shell's -1 and 1155 both
  // become 0.
  const struct {
    const char16_t* source;
    int word;
    int excel;
    int shell;
    std::vector<std::string> called;
    int result;
  } cases[] = {
      {u"/in/p.html", 0, 9, 0, {"word"}, 0},
      {u"/in/p.htm", -31, -36, 0, {"word", "excel"}, -36},
      {u"/in/p.shtml", -33, 0, 0, {"word", "excel"}, 0},
      {u"/in/t.txt", 0, 0, -1, {"shell"}, 0},
      {u"/in/t.text", 0, 0, 1155, {"shell"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.source)));
    FakeRoutes::calls().clear();
    // Assigning the whole map leaves no result over from the previous row.
    FakeRoutes::results() = {{"word", c.word}, {"excel", c.excel}, {"shell", c.shell}};
    EXPECT_EQ(ConvertFileW(c.source, u"/out/x.pdf", 1), c.result);
    EXPECT_EQ(RoutesCalled(), c.called);
  }
}

TEST_F(RouteByType, ComThatCannotStartGivesANonZeroResultAndIsNotUninitialised) {
  // A last error other than 0 is returned as it is, so 5 wins over E_OUTOFMEMORY. Otherwise the
  // low 16 bits of the failure are used: 0x80010106 gives 0x0106. If those are 0 too, as in
  // 0x80040000, the result is 0xFFFF, so a failure cannot look like success.
  const struct {
    HRESULT failure;
    DWORD last_error;
    int result;
  } cases[] = {
      {E_OUTOFMEMORY, 0, 0x000E},
      {E_OUTOFMEMORY, 5, 5},
      {static_cast<HRESULT>(0x80010106), 0, 0x0106},
      {static_cast<HRESULT>(0x80040000), 0, 0xFFFF},
  };
  // Holds the count at one, so a wrong CoUninitialize after a failed start would bring it to zero
  // and show in the check after the loop.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);  // this thread's own initialisation
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.failure << " " << c.last_error);
    kq::FailCoInitialize(c.failure);
    SetLastError(c.last_error);
    EXPECT_EQ(DispatchByType(u"/in/x.doc", u"/out/x.pdf", kWordFile), c.result);
    kq::FailCoInitialize(S_OK);
    EXPECT_TRUE(FakeRoutes::calls().empty());
  }
  // Still initialised once: the failures took nothing away.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  // Twice, once for the initialisation at the top and once for the S_FALSE call just above, which
  // also counts.
  CoUninitialize();
  CoUninitialize();
  // And a route that ran leaves the count as it found it.
  EXPECT_EQ(DispatchByType(u"/in/x.doc", u"/out/x.pdf", kWordFile), 0);
  // S_OK rather than S_FALSE means the count was zero again after the route.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

TEST_F(RouteByType, MutexLeftByAnOwnerThatEndedIsTakenOverAndReleased) {
  // The join makes sure the owner has ended before the conversion waits, so the wait reports an
  // abandoned mutex, which still gives ownership and must be released like any other.
  std::thread([] {
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, u"KVBC_SC_MUTEX");
    ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    CloseHandle(mutex);  // closing is no release: the thread ends still owning it
  }).join();
  FakeRoutes::results()["word"] = 3;
  EXPECT_EQ(ConvertFileW(u"/in/x.doc", u"/out/x.pdf", 1), 3);
  EXPECT_EQ(RoutesCalled(), std::vector<std::string>{"word"});
  ExpectConversionMutexFree();
}

TEST_F(RouteByType, AnsiPathsAreConvertedOrRefusedBeforeAnythingIsWritten) {
  const std::string too_long = "/" + std::string(255, 'a') + ".doc";  // 260 bytes
  EXPECT_EQ(ConvertFileA(too_long.c_str(), "/out/x.pdf", 1), -1);
  EXPECT_EQ(ConvertFileA("/in/x.doc", too_long.c_str(), 1), -1);
  EXPECT_TRUE(FakeRoutes::calls().empty());
  // Unlike the wide version, a path refused here leaves even the font value unwritten. The check
  // has to precede the successful conversion below.
  EXPECT_FALSE(ReadProductDword(HKEY_CURRENT_USER, kFontEmbedValue));

  // The bytes C3 A9 are the UTF-8 form of U+00E9, so two bytes of the narrow path must reach the
  // route as one character.
  EXPECT_EQ(ConvertFileA("/in/caf\xC3\xA9.doc", "/out/x.pdf", 1), 0);
  ASSERT_EQ(FakeRoutes::calls().size(), 1u);
  EXPECT_EQ(FakeRoutes::calls()[0].source, u"/in/caf\u00E9.doc");
}

}  // namespace
