// The PDF re-save route: the Producer every written file carries, sources
// that cannot be read, destinations that cannot be written, and the
// destination that is the source itself; then Mervane run as a user would,
// once as it should go and once with the disk filling up part-way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "app/library_start.h"
#include "app/route_results.h"
#include "app/routes.h"
#include "app/write_route_results.h"
#include "app/write_via_temporary_file.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_object.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/stream_filters.h"
#include "tests/app/app_machine.h"
#include "tests/app/files_in.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/memory_guard.h"
#include "tests/support/other_writer_fixtures.h"
#include "tests/support/pdf_file_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kProducer[] = "Kovra Quillet Version 3.0.0.1221";

using apptest::FilesIn;
using apptest::Wide;
using kqtest::ReadFileBytes;
using kqtest::WriteFileBytes;

kqtest::ProcessResult RunTool(const std::string& name, const std::vector<std::string>& arguments,
                              const kqtest::ProcessOptions& options = {}) {
  const std::string program = kqtest::FindOnPath(name);
  if (!program.empty()) return kqtest::RunProgram(program, arguments, options);
  ADD_FAILURE() << name << " is not installed (./test.sh installs it)";
  return {};
}

void ExpectQpdfAccepts(const std::string& path) {
  const kqtest::ProcessResult check = RunTool("qpdf", {"--check", path});
  EXPECT_TRUE(check.ExitedWith(0)) << check.out << check.err;
}

std::string Render(const std::string& path) {
  const kqtest::ProcessResult run = RunTool("pdftoppm", {"-r", "30", path});
  EXPECT_TRUE(run.ExitedWith(0)) << run.err;
  return run.out;
}

// Objects 1 to 4: the catalog, the page tree, one page and its content,
// a line.
void AddLinePage(kqtest::PdfFileBuilder* builder) {
  builder->SetTrailer("Root", "1 0 R");
  builder->AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder->AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder->AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  builder->AddStream(4, "", "4 w 10 10 m 190 150 l S", true);
}

// A cross-reference entry that leads to the page, object 3.
std::string EntryOfThePage(const kqtest::PdfFileBuilder& builder) {
  char entry[21];
  std::snprintf(entry, sizeof entry, "%010u 00000 n \n", builder.OffsetOf(3));
  return entry;
}

// One page with a line; `trailer` entries over Root.
std::string OnePage(const std::map<std::string, std::string>& trailer,
                    const std::string& info = "") {
  kqtest::PdfFileBuilder builder("1.4");
  AddLinePage(&builder);
  for (const auto& [key, value] : trailer) builder.SetTrailer(key, value);
  if (!info.empty()) builder.AddObject(5, info);
  builder.EndSection();
  return builder.Finish();
}

// One page without Info whose content stream's entry leads to the page:
// opening never reads the content, so the writer is the first to find the
// entry broken, and the parser rebuilds its cross-reference data (and its
// trailer) while the file is being written.
std::string ContentEntryFoundBrokenWhileWriting() {
  kqtest::PdfFileBuilder builder("1.4");
  AddLinePage(&builder);
  kqtest::SectionOptions options;
  options.entries[4] = EntryOfThePage(builder);
  builder.EndSection(options);
  return builder.Finish();
}

// One page whose page tree's entry leads to the page, in a section whose
// trailer names no catalog, under an update whose cross-reference stream
// does: counting the pages on opening finds the entry broken, and the
// trailer rebuilt from the file's only "trailer" names no catalog.
std::string RootlessTrailerFoundOnOpening() {
  kqtest::PdfFileBuilder builder("1.5");
  AddLinePage(&builder);
  kqtest::SectionOptions classic;
  classic.entries[2] = EntryOfThePage(builder);
  classic.trailer["Root"] = "";
  builder.EndSection(classic);
  kqtest::SectionOptions update;
  update.kind = kqtest::XrefKind::kStream;
  builder.EndSection(update);
  return builder.Finish();
}

// A Root that names the object stream holding the page tree, whose
// dictionary also says where the pages are (the entries after its N).
std::string CatalogThatIsAnObjectStream() {
  kqtest::PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  kqtest::ObjectStreamOptions stream;
  stream.n_text = "2 /Pages 2 0 R";
  builder.AddObjectStream(1,
                          {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                           {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"}},
                          stream);
  kqtest::SectionOptions options;
  options.kind = kqtest::XrefKind::kStream;
  builder.EndSection(options);
  return builder.Finish();
}

// A catalog whose Pages names the object stream holding the page, in a
// file found broken from its startxref on.
std::string PageTreeThatIsAnObjectStream() {
  kqtest::PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObjectStream(2, {{3, "<< /Type /Page /MediaBox [0 0 200 200] >>"}});
  kqtest::SectionOptions options;
  options.kind = kqtest::XrefKind::kStream;
  builder.EndSection(options);
  return kqtest::BrokenStartxref(builder.Finish());
}

// One page whose Info, with a Title, is the member of an object stream.
std::string OnePageWithInfoInAnObjectStream() {
  kqtest::PdfFileBuilder builder("1.5");
  AddLinePage(&builder);
  builder.SetTrailer("Info", "5 0 R");
  builder.AddObjectStream(6, {{5, "<< /Title (kept) /Producer (old) >>"}});
  kqtest::SectionOptions options;
  options.kind = kqtest::XrefKind::kStream;
  builder.EndSection(options);
  return builder.Finish();
}

// One page with Info whose content stream has generation 1: the writer
// copies no object as the file holds it, and loads every one it writes.
std::string OnePageLoadedForWriting() {
  kqtest::PdfFileBuilder builder("1.4");
  builder.SetTrailer("Root", "1 0 R");
  builder.SetTrailer("Info", "5 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 1 R >>");
  kqtest::StreamOptions flate;
  flate.flate = true;
  builder.AddStream(4, "", "4 w 10 10 m 190 150 l S", flate, 1);
  builder.AddObject(5, "<< /Title (kept) >>");
  builder.EndSection();
  return builder.Finish();
}

// A page with a line whose catalog's Pages is `pages`.
std::string CatalogWithPages(const std::string& pages) {
  kqtest::PdfFileBuilder builder("1.4");
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages " + pages + " >>");
  builder.AddObject(3, "<< /Type /Page /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  builder.AddStream(4, "", "4 w 10 10 m 190 150 l S", true);
  builder.EndSection();
  return builder.Finish();
}

// The Info dictionary the written trailer names, by reference or in itself.
struct WrittenInfo {
  bool opened = false;
  ByteString producer;
  ByteString title;
};
WrittenInfo ReadInfo(const std::string& path) {
  PdfParser parser;
  WrittenInfo info;
  if (parser.StartParse(path.c_str()) != kPdfParseSuccess) return info;
  info.opened = true;
  // The trailer was read before the document's table existed: a reference
  // in it is followed through the document.
  const PdfDictionary* dict = parser.GetDocument()->GetInfo();
  if (!dict) dict = parser.GetTrailer()->GetDict("Info");
  if (dict) {
    info.producer = dict->GetString("Producer");
    info.title = dict->GetString("Title");
  }
  return info;
}

class PdfResave : public apptest::LibraryMachineTest {
 protected:
  int Resave(const std::string& source, const std::string& destination) {
    return ResavePdfWithProducer(Wide(source).c_str(), Wide(destination).c_str());
  }

  kqtest::TempDir folder_;
};

TEST_F(PdfResave, EveryWrittenFileNamesTheProduct) {
  const mode_t mask = umask(0);
  umask(mask);
  const struct {
    const char* name;
    std::string source;
    const char* title;
  } cases[] = {
      {"Info with a Producer", OnePage({{"Info", "5 0 R"}}, "<< /Title (kept) /Producer (old) >>"),
       "kept"},
      {"no Info", OnePage({}), ""},
      {"Info in the trailer itself", OnePage({{"Info", "<< /Title (direct) >>"}}), "direct"},
      {"no Info, an entry found broken while writing", ContentEntryFoundBrokenWhileWriting(), ""},
      {"a trailer without Root found on opening", RootlessTrailerFoundOnOpening(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = folder_.Join("source.pdf");
    const std::string destination = folder_.Join("destination.pdf");
    WriteFileBytes(source, c.source);
    ASSERT_EQ(Resave(source, destination), 0);
    const WrittenInfo info = ReadInfo(destination);
    ASSERT_TRUE(info.opened);
    EXPECT_EQ(info.producer, kProducer);
    EXPECT_EQ(info.title, c.title);
    ExpectQpdfAccepts(destination);
    struct stat status {};
    ASSERT_EQ(stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(FilesIn(folder_.path()), (std::set<std::string>{"source.pdf", "destination.pdf"}));
    std::filesystem::remove(destination);
  }
}

// The PDF objects that opening the file makes.
long ObjectsMadeByOpening(const std::string& path) {
  return kqtest::CountTaggedAllocations(kPdfObjectTag, [&path] {
    PdfParser parser;
    EXPECT_EQ(parser.StartParse(path.c_str()), kPdfParseSuccess);
  });
}

// The objects that name the product, made once the file is open, fail in
// turn: the Producer string in the file's Info, or the new Info dictionary,
// its string and the trailer's reference to it. The route writes nothing
// then rather than a file without the product's name.
TEST_F(PdfResave, ProducerThatCannotBeAllocatedWritesNothing) {
  const struct {
    const char* name;
    std::string source;
    int objects;  // that naming the product makes
  } cases[] = {
      {"Info with a Producer", OnePage({{"Info", "5 0 R"}}, "<< /Title (kept) /Producer (old) >>"),
       1},
      {"no Info", OnePage({}), 3},
  };
  const std::string source = folder_.Join("source.pdf");
  const std::string destination = folder_.Join("old.pdf");
  for (const auto& c : cases) {
    WriteFileBytes(source, c.source);
    const long opening = ObjectsMadeByOpening(source);
    for (int failing = 0; failing < c.objects; ++failing) {
      SCOPED_TRACE(std::string(c.name) + ", object " + std::to_string(failing));
      WriteFileBytes(destination, "the old destination");
      EXPECT_EQ(kqtest::FailTaggedAllocation(
                    kPdfObjectTag, opening + failing,
                    [&] { EXPECT_EQ(Resave(source, destination), kDestinationNotWritten); }),
                1);
      EXPECT_EQ(ReadFileBytes(destination), "the old destination");
      EXPECT_EQ(FilesIn(folder_.path()), (std::set<std::string>{"source.pdf", "old.pdf"}));
    }
  }
}

// Every PDF object the re-save makes, while opening, naming the product or
// writing, fails in turn: the route fails and leaves the old destination,
// or writes the very file the unfailed run writes; never one short of an
// object.
TEST_F(PdfResave, ObjectThatCannotBeAllocatedNeverWritesAFileShort) {
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"Info in an object stream", OnePageWithInfoInAnObjectStream()},
      {"every object loaded for writing", OnePageLoadedForWriting()},
  };
  const std::string source = folder_.Join("source.pdf");
  const std::string destination = folder_.Join("old.pdf");
  for (const auto& c : cases) {
    WriteFileBytes(source, c.source);
    std::filesystem::remove(destination);
    int result = 0;
    const auto resave = [&] { result = Resave(source, destination); };
    const long objects = kqtest::CountTaggedAllocations(kPdfObjectTag, resave);
    ASSERT_EQ(result, kConversionSucceeded) << c.name;
    const std::string whole = ReadFileBytes(destination);
    ExpectQpdfAccepts(destination);
    ASSERT_EQ(ReadInfo(destination).title, "kept") << c.name;
    for (long failing = 0; failing < objects; ++failing) {
      SCOPED_TRACE(std::string(c.name) + ", object " + std::to_string(failing));
      WriteFileBytes(destination, "the old destination");
      EXPECT_EQ(kqtest::FailTaggedAllocation(kPdfObjectTag, failing, resave), 1);
      if (result == kConversionSucceeded) {
        EXPECT_EQ(ReadFileBytes(destination), whole);
      } else {
        EXPECT_TRUE(result == kPdfOpenFailed || result == kDestinationNotWritten) << result;
        EXPECT_EQ(ReadFileBytes(destination), "the old destination");
      }
      EXPECT_EQ(FilesIn(folder_.path()), (std::set<std::string>{"source.pdf", "old.pdf"}));
    }
  }
}

TEST_F(PdfResave, UnreadableSourceWritesNothing) {
  const std::string valid = OnePage({});
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a PDF file", "Dear reader, this is plain text.\n"},
      {"empty", ""},
      {"truncated", valid.substr(0, 60)},
      // The writer leaves object streams out: the copy would have no Root.
      {"catalog that is an object stream", CatalogThatIsAnObjectStream()},
      {"page tree that is an object stream", PageTreeThatIsAnObjectStream()},
      // A copy would hold no page.
      {"Pages naming no object", CatalogWithPages("9 0 R")},
      {"Pages null", CatalogWithPages("null")},
      {"Pages not a dictionary", CatalogWithPages("[3 0 R]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(folder_.Join("source.pdf"), c.bytes);
    EXPECT_EQ(Resave(folder_.Join("source.pdf"), folder_.Join("destination.pdf")), kPdfOpenFailed);
    EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"source.pdf"});
  }
  EXPECT_EQ(Resave(folder_.Join("missing.pdf"), folder_.Join("destination.pdf")), kPdfOpenFailed);
  // A path longer than the route's buffer in the ANSI code page (UTF-8):
  // 200 characters of two bytes each.
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "\xC3\xA9";
  EXPECT_EQ(Resave(folder_.Join(long_name), folder_.Join("destination.pdf")), kPdfOpenFailed);
  EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"source.pdf"});
}

TEST_F(PdfResave, MissingDestinationFolderWritesNothing) {
  WriteFileBytes(folder_.Join("source.pdf"), OnePage({}));
  EXPECT_EQ(Resave(folder_.Join("source.pdf"), folder_.Join("no such folder/destination.pdf")),
            kDestinationNotWritten);
  EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"source.pdf"});
}

TEST_F(PdfResave, SourceMayBeTheDestination) {
  const std::string path = folder_.Join("same.pdf");
  // Several sections: objects of the old ones are read while the new file
  // is written.
  kqtest::PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  builder.AddStream(4, "", "4 w 10 10 m 190 150 l S", true);
  builder.EndSection();
  builder.AddStream(4, "", "8 w 10 190 m 190 10 l S", false);
  builder.EndSection();
  WriteFileBytes(path, builder.Finish());
  const std::string before = Render(path);

  ASSERT_EQ(Resave(path, path), 0);
  EXPECT_EQ(ReadInfo(path).producer, kProducer);
  ExpectQpdfAccepts(path);
  EXPECT_EQ(Render(path), before);
  EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"same.pdf"});
}

TEST_F(PdfResave, WriteThatThrowsLeavesTheDestinationAsItWas) {
  const std::string destination = folder_.Join("old.pdf");
  WriteFileBytes(destination, "the old destination");
  EXPECT_THROW(WriteViaTemporaryFile(destination.c_str(),
                                     [](const char* path) -> bool {
                                       WriteFileBytes(path, "half a file");
                                       throw std::bad_alloc();
                                     }),
               std::bad_alloc);
  EXPECT_EQ(ReadFileBytes(destination), "the old destination");
  EXPECT_EQ(FilesIn(folder_.path()), std::set<std::string>{"old.pdf"});
}

TEST_F(PdfResave, LibraryStartGivesTheWriterItsFlateEncoder) {
  // Streams without a filter are compressed through the codec modules that
  // the module manager holds from library start to stop.
  const std::string text(4000, 'a');
  uint8_t* compressed = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(FlateEncode(reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<uint32_t>(text.size()), &compressed, &size));
  EXPECT_LT(size, 100u);
  MemFree(compressed);
  StopLibrary();
  EXPECT_EQ(ModuleManager::Get(), nullptr);
}

class PdfResaveRun : public apptest::AppMachineTest {
 protected:
  // Mervane answered on standard input; `limit` runs it under that shell
  // prefix (a file size limit, say).
  static kqtest::ProcessResult RunMervane(const std::string& source, const std::string& destination,
                                          const std::string& limit = "") {
    kqtest::ProcessOptions options;
    options.input = source + "\n" + destination + "\n";
    return kqtest::RunProgram(
        "/bin/sh", {"-c", limit + "exec \"$0\"", kqtest::BuiltProgram("Mervane")}, options);
  }

  kqtest::TempDir folder_;
};

TEST_F(PdfResaveRun, GhostscriptFileIsResaved) {
  const std::string source = folder_.Join("in.pdf");
  const kqtest::ProcessResult made =
      RunTool("gs", {"-q", "-dSAFER", "-o", source, "-sDEVICE=pdfwrite", "-c",
                     "/Helvetica findfont 24 scalefont setfont 72 720 moveto (Hello) show "
                     "showpage"});
  ASSERT_TRUE(made.ExitedWith(0)) << made.err;
  const kqtest::ProcessResult run = RunMervane(source, folder_.Join("out.pdf"));
  EXPECT_TRUE(run.ExitedWith(0)) << run.exit_status << run.err;
  const kqtest::ProcessResult info = RunTool("pdfinfo", {folder_.Join("out.pdf")});
  EXPECT_NE(info.out.find(std::string("Producer:        ") + kProducer + "\n"), std::string::npos)
      << info.out;
  ExpectQpdfAccepts(folder_.Join("out.pdf"));
  EXPECT_EQ(Render(source), Render(folder_.Join("out.pdf")));
}

TEST_F(PdfResaveRun, WriteFailingPartWayLeavesTheDestinationAsItWas) {
  // About 200 KB that does not compress, written out in full by the writer.
  std::string noise;
  uint32_t state = 12345;
  while (noise.size() < 200000) {
    state = state * 1103515245 + 12345;
    noise += static_cast<char>(state >> 24);
  }
  kqtest::PdfFileBuilder builder("1.4");
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  builder.AddStream(4, "", noise, false);
  builder.EndSection();
  const std::string source = folder_.Join("big.pdf");
  WriteFileBytes(source, builder.Finish());
  const std::string destination = folder_.Join("old.pdf");
  WriteFileBytes(destination, "the old destination");

  // 64 KiB at most per file; past it writes fail instead of ending the
  // process, as they would on a full disk (root is bound by it too).
  const kqtest::ProcessResult run = RunMervane(source, destination, "trap '' XFSZ; ulimit -f 64; ");
  EXPECT_TRUE(run.ExitedWith(kDestinationNotWritten & 0xFF)) << run.exit_status << run.err;
  EXPECT_EQ(ReadFileBytes(destination), "the old destination");
  EXPECT_EQ(FilesIn(folder_.path()), (std::set<std::string>{"big.pdf", "old.pdf"}));
}

}  // namespace
