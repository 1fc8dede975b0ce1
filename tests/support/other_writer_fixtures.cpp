/*
 * Builds PDF files the way other programs write, update or damage them, and gathers them in one
 * list with the text that each first page shows. The bytes come from PdfFileBuilder where the
 * layout must be exact, from qpdf and Ghostscript run through RunOracle, and from python3
 * programs. The damaging helpers take finished bytes and return a changed copy, so one file can
 * serve both as base and as undamaged reference. The page helpers share fixed object numbers: page
 * tree 2, font 5, and page 3 in a one-page tree. A missing tool or a failed run is recorded as a
 * test failure, and the caller goes on with what it got.
 */
#include "tests/support/other_writer_fixtures.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/pdf_file_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

constexpr char kCatalog[] = "<< /Type /Catalog /Pages 2 0 R >>";
constexpr char kOnePageTree[] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
constexpr char kFont[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// The text goes into a PDF string as it is, so it must not hold a backslash or an unbalanced
// parenthesis.
std::string PageContent(const std::string& text) {
  return "BT /F1 24 Tf 30 200 Td (" + text + ") Tj ET\n0 0.5 1 rg 30 30 120 60 re f\n";
}

// A page of the given parent, with the font as /F1 and `extra` entries.
std::string Page(uint32_t contents, const std::string& extra = "",
                 const std::string& contents_generation = "0") {
  // Parent 2 and font 5 are fixed, so a caller has to add a page tree and a font under those
  // numbers. The content's generation must be the one its object is written with: Page(4, "/Annots
  // [6 2 R]", "2") refers to 4 2 R, which is a different object from 4 0 R.
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R "
         ">> >> /Contents " +
         std::to_string(contents) + " " + contents_generation + " R " + extra + ">>";
}

// Needed for any section with members of an object stream, which a plain classic table cannot
// list.
SectionOptions Stream() {
  SectionOptions options;
  options.kind = XrefKind::kStream;
  return options;
}

// One classic table row of exactly 20 bytes: offset 345 becomes "0000000345 00000 n " and a
// newline, the last space and the newline forming the two-byte line end of the format. A 32-bit
// offset has at most 10 digits, so the row and its closing zero fit into 24 bytes.
std::string Entry(uint32_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "%010u 00000 n \n", offset);
  return text;
}

// A classic file of one page, object 4 its content.
std::string ClassicTextPage(const std::string& text) {
  PdfFileBuilder builder("1.4");
  builder.SetTrailer("Root", "1 0 R");
  builder.SetTrailer("Info", "6 0 R");
  builder.AddObject(1, kCatalog);
  builder.AddObject(2, kOnePageTree);
  builder.AddObject(3, Page(4));
  builder.AddStream(4, "", PageContent(text), true);
  builder.AddObject(5, kFont);
  builder.AddObject(6, "<< /Title (From the builder) >>");
  builder.EndSection();
  return builder.Finish();
}

// Everything but the page content (4) in object stream 6, the section not
// yet ended.
PdfFileBuilder ObjectStreamsBuilder(const std::string& text) {
  PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  // These four become compressed entries, so the caller has to end the section with Stream() or as
  // a hybrid one; WriteClassic throws on them. Object 4 stays outside because a stream cannot be a
  // member of an object stream.
  builder.AddObjectStream(6, {{1, kCatalog}, {2, kOnePageTree}, {3, Page(4)}, {5, kFont}});
  builder.AddStream(4, "", PageContent(text), true);
  return builder;
}

std::string ObjectStreamsTextPage() {
  PdfFileBuilder builder = ObjectStreamsBuilder("Cut before the end");
  builder.EndSection(Stream());
  return builder.Finish();
}

// The file without its last cross-reference stream, startxref and all.
std::string CutAtStartxref(const std::string& pdf) {
  // An updated file can hold several startxref lines, and the last one counts.
  const size_t startxref = pdf.rfind("startxref");
  // Ten characters pass "startxref" and its line end, and stoul stops at the first character that
  // is no digit. The number counts from the %PDF header, so the header's position is added: with
  // the header at 0 and startxref 900, the first 900 bytes remain.
  return pdf.substr(0, pdf.find("%PDF") + std::stoul(pdf.substr(startxref + 10)));
}

// The output comes back even after a failed run, so callers must cope with text that is empty or
// cut short. qpdf exits with 3 when it only has warnings, so a file that it merely complains about
// fails here too.
ProcessResult RunOracle(const std::string& name, const std::vector<std::string>& arguments,
                        const std::string& input = "") {
  const std::string program = FindOnPath(name);
  if (program.empty()) {
    ADD_FAILURE() << name << " is not installed (./test.sh installs it)";
    return {};
  }
  ProcessOptions options;
  options.input = input;
  const ProcessResult run = RunProgram(program, arguments, options);
  EXPECT_TRUE(run.ExitedWith(0)) << name << ": " << run.err;
  return run;
}

// One option goes with each pass, so two changes take two passes, as with the linearized fixture.
std::string QpdfRewrite(const std::string& pdf, const std::string& option) {
  TempDir folder;
  WriteFileBytes(folder.Join("in.pdf"), pdf);
  RunOracle("qpdf", {option, folder.Join("in.pdf"), folder.Join("out.pdf")});
  return ReadFileBytes(folder.Join("out.pdf"));
}

// The text becomes a PostScript string, where backslashes and unbalanced parentheses would change
// the program.
std::string GhostscriptTextPage(const std::string& text) {
  TempDir folder;
  RunOracle("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o",
                   folder.Join("gs.pdf"), "-c",
                   "/Helvetica findfont 24 scalefont setfont 72 700 moveto (" + text +
                       ") show showpage"});
  return ReadFileBytes(folder.Join("gs.pdf"));
}

// The number of the first page's content stream, as qpdf lists it.
int FirstContentStream(const std::string& pdf) {
  TempDir folder;
  WriteFileBytes(folder.Join("in.pdf"), pdf);
  const std::string pages = RunOracle("qpdf", {"--show-pages", folder.Join("in.pdf")}).out;
  std::smatch match;
  // The leftmost match is taken, which belongs to the first page listed, and only a stream of
  // generation 0 matches: "content:" followed by "4 0 R" on the next line gives 4. The listing has
  // to be a named string, because the match keeps iterators into it.
  if (!std::regex_search(pages, match, std::regex(R"(content:\s+(\d+) 0 R)"))) {
    ADD_FAILURE() << "no content stream in " << pages;
    return 0;
  }
  return std::stoi(match[1].str());
}

// qpdf undoes the stream's filters, which an update needs: kUpdateScript stores its content with a
// Length and no Filter, so compressed bytes would be read as operators.
std::string DecodedStream(const std::string& pdf, int objnum) {
  TempDir folder;
  WriteFileBytes(folder.Join("in.pdf"), pdf);
  return RunOracle("qpdf", {"--show-object=" + std::to_string(objnum), "--filtered-stream-data",
                            folder.Join("in.pdf")})
      .out;
}

// Appends an update as a small program of another writer would: the new
// object and its section after the file's last byte.
constexpr char kUpdateScript[] = R"PY(
import re, struct, sys
source, target, objnum, kind = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
content = sys.stdin.buffer.read()
data = open(source, 'rb').read()
header = data.find(b'%PDF')
startxref = int(re.findall(rb'startxref\s+(\d+)', data)[-1])
last = data[header + startxref:]
size = int(re.search(rb'/Size\s+(\d+)', last).group(1))
keys = b''.join(b'/' + key + b' ' + found.group(1) + b' '
                for key in (b'Root', b'Info')
                for found in [re.search(rb'/' + key + rb'\s*(\d+\s+\d+\s+R)', last)] if found)
out = bytearray(data if data.endswith(b'\n') else data + b'\n')
offset = len(out) - header
out += b'%d 0 obj\n<< /Length %d >>\nstream\n' % (objnum, len(content)) + content
out += b'\nendstream\nendobj\n'
section = len(out) - header
if kind == 'table':
    out += b'xref\n0 1\n0000000000 65535 f \n%d 1\n%010d 00000 n \n' % (objnum, offset)
    out += b'trailer\n<< /Size %d %s/Prev %d >>\n' % (size, keys, startxref)
else:
    rows = struct.pack('>BIH', 1, offset, 0) + struct.pack('>BIH', 1, section, 0)
    out += (b'%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Index [%d 1 %d 1] /Length %d %s'
            b'/Prev %d >>\nstream\n' % (size, size + 1, objnum, size, len(rows), keys, startxref))
    out += rows + b'\nendstream\nendobj\n'
out += b'startxref\n%d\n%%%%EOF\n' % section
open(target, 'wb').write(out)
)PY";

}  // namespace

// The content travels on standard input. The script copies Root and Info from the last section but
// no Encrypt entry, so `pdf` must not be encrypted, and it writes the new object with generation
// 0. For a file of Size 8, "table" keeps Size 8, while "stream" numbers the new cross-reference
// stream 8 and writes Size 9. Any kind other than "table" is taken as "stream".
std::string AppendContentUpdate(const std::string& pdf, int objnum, const std::string& content,
                                const std::string& kind) {
  TempDir folder;
  WriteFileBytes(folder.Join("in.pdf"), pdf);
  RunOracle("python3",
            {"-c", kUpdateScript, folder.Join("in.pdf"), folder.Join("out.pdf"),
             std::to_string(objnum), kind},
            content);
  return ReadFileBytes(folder.Join("out.pdf"));
}

// Only the digits change, so a tail of startxref, 1234 and %%EOF keeps its lines and now reads
// 99999999. The objects and sections before it do not move. `pdf` must hold a startxref with a
// number after it.
std::string BrokenStartxref(const std::string& pdf) {
  const size_t number = pdf.find_first_of("0123456789", pdf.rfind("startxref"));
  const size_t end = pdf.find_first_not_of("0123456789", number);
  return pdf.substr(0, number) + "99999999" + pdf.substr(end);
}

// The generation passed to AddObject and AddStream reaches both the object's header and its row,
// but the references are plain text: 4 2 R, 6 2 R, 7 2 R and 8 2 R have to be kept in step by
// hand.
std::string GenerationTwoXrefStream() {
  PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  builder.SetTrailer("Info", "8 2 R");
  builder.AddObject(1, kCatalog);
  builder.AddObject(2, kOnePageTree);
  builder.AddObject(3, Page(4, "/Annots [6 2 R]", "2"));
  StreamOptions flate;
  flate.flate = true;
  builder.AddStream(4, "", PageContent("Generation two"), flate, 2);
  builder.AddObject(5, kFont);
  builder.AddObject(6,
                    "<< /Type /Annot /Subtype /Square /Rect [160 160 280 280] /C [1 0 0] /F 4 "
                    "/Contents (A square note) /AP << /N 7 2 R >> >>",
                    2);
  builder.AddStream(7, "/Type /XObject /Subtype /Form /BBox [0 0 120 120]",
                    "1 0 0 rg 0 0 120 120 re f", flate, 2);
  builder.AddObject(8, "<< /Title (Generation two) >>", 2);
  builder.EndSection(Stream());
  return builder.Finish();
}

std::string StreamsThenClassicUpdate() {
  PdfFileBuilder builder = ObjectStreamsBuilder("Original text");
  builder.EndSection(Stream());
  // Adding object 4 again after its section has ended appends a second copy. The first stays in
  // the file under the older section, so a reader has to let the newest section win.
  builder.AddStream(4, "", PageContent("Updated text"), true);
  builder.EndSection();
  return builder.Finish();
}

std::string ClassicThenStreamUpdate() {
  PdfFileBuilder builder("1.5");
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, kCatalog);
  builder.AddObject(2, kOnePageTree);
  builder.AddObject(3, Page(4));
  builder.AddStream(4, "", PageContent("Original text"), true);
  builder.AddObject(5, kFont);
  builder.EndSection();
  builder.AddObjectStream(7, {{6, "<< /Title (Updated by streams) >>"}});
  builder.AddStream(4, "", PageContent("Updated text"), true);
  // The builder reads its trailer entries when a section ends, so setting Info only now leaves it
  // out of the classic trailer above and puts it into the update's.
  builder.SetTrailer("Info", "6 0 R");
  builder.EndSection(Stream());
  return builder.Finish();
}

std::string MixedChainLoop() {
  PdfFileBuilder builder = ObjectStreamsBuilder("Original text");
  SectionOptions older = Stream();
  // Sections count from 0, so 1 names the update, which is not written yet; the builder leaves ten
  // digits that Finish fills in. The update's own Prev is section 0, so the chain runs 1, 0, 1 and
  // on without end.
  older.prev_section = 1;
  builder.EndSection(older);
  builder.AddStream(4, "", PageContent("Updated text"), true);
  builder.EndSection();
  return builder.Finish();
}

std::string TwoPagesWithBrokenEntries(bool swap, uint32_t shift) {
  PdfFileBuilder builder("1.4");
  builder.SetTrailer("Root", "1 0 R");
  builder.AddObject(1, kCatalog);
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  builder.AddObject(3, Page(4));
  builder.AddStream(4, "", PageContent("First page"), true);
  builder.AddObject(5, kFont);
  builder.AddObject(6, Page(7));
  builder.AddStream(7, "", PageContent("Second page"), true);
  SectionOptions options;
  for (uint32_t objnum = 1; objnum <= 7; ++objnum) {
    // OffsetOf needs the objects in place, so the rows are made last. They replace the builder's
    // own; object 0 is not in the loop and keeps its free row. With a shift of 3, an object at 100
    // is listed at 103, inside its header line.
    options.entries[objnum] = Entry(builder.OffsetOf(objnum) + shift);
  }
  if (swap) {
    // These two rows are written over without the shift: the row of object 3 now leads to "6 0
    // obj", and that of object 6 to "3 0 obj".
    options.entries[3] = Entry(builder.OffsetOf(6));
    options.entries[6] = Entry(builder.OffsetOf(3));
  }
  builder.EndSection(options);
  return builder.Finish();
}

const std::vector<OtherWriterFixture>& OtherWriterFixtures() {
  // The static is set up by the first call, which runs all the tools; later calls return the same
  // list. A missing tool is therefore reported in the test that calls first and not again in later
  // ones.
  static const std::vector<OtherWriterFixture> fixtures = [] {
    const std::string qpdf_streams = QpdfRewrite(ClassicTextPage("Written by qpdf"), "--object-streams=generate");
    // Starts from the file with object streams, which qpdf keeps by default, so the linearized
    // file has them too.
    const std::string qpdf_linearized = QpdfRewrite(qpdf_streams, "--linearize");
    const std::string gs_classic = GhostscriptTextPage("Written by ghostscript");
    // Ghostscript chooses its own object numbers, so the stream's number is looked up once and
    // serves both to read the old content and to replace it.
    const int gs_content = FirstContentStream(gs_classic);
    // Ghostscript embeds only the glyphs it used: the update draws more,
    // but writes no new text.
    const std::string gs_update = DecodedStream(gs_classic, gs_content) +
                                  "\nq 0 0 1 rg 72 72 100 100 re f Q\n";
    // Fixtures without a fourth value leave `intact` empty, among them the two classic files whose
    // table rows are wrong.
    return std::vector<OtherWriterFixture>{
        {"generation 2 in a cross-reference stream", GenerationTwoXrefStream(), "Generation two"},
        {"object streams, then a classic update", StreamsThenClassicUpdate(), "Updated text"},
        {"classic, then a stream update", ClassicThenStreamUpdate(), "Updated text"},
        {"qpdf object streams, python3 classic update",
         AppendContentUpdate(qpdf_streams, FirstContentStream(qpdf_streams),
                             PageContent("Updated by python"), "table"),
         "Updated by python"},
        {"ghostscript classic, python3 stream update",
         AppendContentUpdate(gs_classic, gs_content, gs_update, "stream"),
         "Written by ghostscript"},
        {"entries of two pages swapped", TwoPagesWithBrokenEntries(true, 0), "First page"},
        {"every offset 3 bytes late", TwoPagesWithBrokenEntries(false, 3), "First page"},
        {"object streams cut off before their cross-reference stream",
         CutAtStartxref(ObjectStreamsTextPage()), "Cut before the end", ObjectStreamsTextPage()},
        {"qpdf object streams cut off at startxref", CutAtStartxref(qpdf_streams),
         "Written by qpdf", qpdf_streams},
        {"qpdf linearized object streams, startxref broken", BrokenStartxref(qpdf_linearized),
         "Written by qpdf", qpdf_linearized},
        {"RC4, generation 2", EncryptedOtherWriterFile("rc4", "generations"), "Generation two"},
        {"RC4, generation 2, startxref broken",
         BrokenStartxref(EncryptedOtherWriterFile("rc4", "generations")), "Generation two",
         EncryptedOtherWriterFile("rc4", "generations")},
        // Rebuilt before the handler exists: the object stream waits for it.
        {"AES-128, streams then a classic update, startxref broken",
         BrokenStartxref(EncryptedOtherWriterFile("aes", "mixed")), "Updated text",
         EncryptedOtherWriterFile("aes", "mixed")},
        {"AES-128, generation 2", EncryptedOtherWriterFile("aes", "generations"),
         "Generation two"},
        {"RC4, streams then a classic update", EncryptedOtherWriterFile("rc4", "mixed"),
         "Updated text"},
        {"AES-128, streams then a classic update", EncryptedOtherWriterFile("aes", "mixed"),
         "Updated text"},
    };
  }();
  return fixtures;
}

}  // namespace kqtest
