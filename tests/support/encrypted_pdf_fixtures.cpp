/*
 * Writes one plain PDF, has qpdf encrypt it for each recipe and user password, and keeps the
 * resulting list for the life of the process. The work is done on demand through function-local
 * statics: the first call of EncryptedPdfFixtures runs MakeFixtures, which asks PlainPdfPath for
 * the source, which in turn creates the shared folder. A failing qpdf run is reported as a test
 * failure but does not stop the remaining fixtures. QpdfEncryptionFacts asks qpdf about a finished
 * file, giving tests independent values to compare with.
 */
#include "tests/support/encrypted_pdf_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/pdf_file_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

constexpr char kXmp[] =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Plain XMP title</dc:title>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// The revision and clear_metadata are copied into the fixture as expectations; nothing derives
// them from the options, so a changed option may need a matching change here.
struct FixtureRecipe {
  const char* name;
  std::vector<std::string> encrypt_options;  // key bits and what follows them
  std::vector<std::string> write_options;    // after the encryption options
  int revision;
  bool clear_metadata;
};

// Objects refer to each other by number: catalog 1 leads to pages 2, outlines 6 and metadata 9;
// page 3 uses content 4 and font 5; the trailer names 1 and 10. Renumbering one means changing
// each reference to it.
std::string PlainPdf() {
  PdfFileBuilder builder("1.7");
  builder.SetTrailer("Root", "1 0 R");
  builder.SetTrailer("Info", "10 0 R");
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /Metadata 9 0 R >>");
  builder.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                    "/Resources << /Font << /F1 5 0 R >> >> >>");
  builder.AddStream(4, "", kPlainPageContent, true);
  builder.AddObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  builder.AddObject(6, "<< /Type /Outlines /First 7 0 R /Last 8 0 R /Count 2 >>");
  builder.AddObject(7, "<< /Title (First chapter) /Parent 6 0 R /Next 8 0 R /Dest [3 0 R /Fit] >>");
  // The file itself holds single backslashes, which escape the parentheses, so the title reads
  // "Second (nested) chapter".
  builder.AddObject(8,
                    "<< /Title (Second \\(nested\\) chapter) /Parent 6 0 R /Prev 7 0 R "
                    "/Dest [3 0 R /XYZ 0 792 0] >>");
  builder.AddStream(9, "/Type /Metadata /Subtype /XML", kXmp, false);
  // Mixes literal and hexadecimal strings at several depths, so a reader that decrypts only the
  // top-level strings of the dictionary is caught out.
  builder.AddObject(10,
                    std::string("<< /Title (") + kPlainTitle +
                        ") /Author <416E20617574686F72> /Keywords [(in an array) [(two deep)]] "
                        "/Custom << /Inner << /Text (three deep) >> >> >>");
  builder.EndSection();
  return builder.Finish();
}

const std::vector<FixtureRecipe>& Recipes() {
  // With 128-bit keys, AES or clear metadata needs crypt filters, which is why those recipes
  // expect revision 4 and the plain RC4 one expects 3.
  static const std::vector<FixtureRecipe> recipes = {
      {"R2", {"40"}, {}, 2, false},
      {"R3", {"128", "--use-aes=n", "--print=none", "--modify=none"}, {}, 3, false},
      {"R4 AES", {"128", "--use-aes=y"}, {}, 4, false},
      {"R4 RC4 clear metadata", {"128", "--use-aes=n", "--cleartext-metadata"}, {}, 4, true},
      {"R5", {"256", "--force-R5"}, {}, 5, false},
      {"R5 clear metadata", {"256", "--force-R5", "--cleartext-metadata"}, {}, 5, true},
      {"R6", {"256"}, {}, 6, false},
      {"R6 clear metadata", {"256", "--cleartext-metadata"}, {}, 6, true},
      {"R4 AES object streams", {"128", "--use-aes=y"}, {"--object-streams=generate"}, 4, false},
  };
  return recipes;
}

// The folder of this process's fixtures, removed at its end.
const TempDir& FixtureFolder() {
  static const TempDir folder;
  return folder;
}

std::vector<EncryptedPdfFixture> MakeFixtures() {
  std::vector<EncryptedPdfFixture> fixtures;
  for (const FixtureRecipe& recipe : Recipes()) {
    for (const char* user : {"", "u"}) {
      EncryptedPdfFixture fixture;
      fixture.name = std::string(recipe.name) + (*user ? " (user u)" : "");
      // The count so far serves as a unique file name: the recipe at index 2 yields 4.pdf and
      // 5.pdf.
      fixture.path = FixtureFolder().Join(std::to_string(fixtures.size()) + ".pdf");
      fixture.user_password = user;
      fixture.revision = recipe.revision;
      fixture.clear_metadata = recipe.clear_metadata;
      // qpdf takes what follows --encrypt by position: user password, owner password, key bits,
      // then options up to "--". The last fixture gives "--encrypt u o 128 --use-aes=y --
      // --object-streams=generate", then the plain file and 17.pdf. Without --allow-weak-crypto,
      // qpdf refuses to write the RC4 files.
      std::vector<std::string> arguments = {"--allow-weak-crypto", "--encrypt", user,
                                            kFixtureOwnerPassword};
      arguments.insert(arguments.end(), recipe.encrypt_options.begin(),
                       recipe.encrypt_options.end());
      arguments.push_back("--");
      arguments.insert(arguments.end(), recipe.write_options.begin(), recipe.write_options.end());
      arguments.push_back(PlainPdfPath());
      arguments.push_back(fixture.path);
      const QpdfRun run = RunQpdf(arguments);
      // The expectation does not abort, so a failed fixture still enters the list and the
      // numbering of later files does not shift.
      EXPECT_EQ(run.status, 0) << fixture.name << ": " << run.err;
      fixtures.push_back(fixture);
    }
  }
  return fixtures;
}

}  // namespace

const std::string& PlainPdfPath() {
  // The path becomes available only after the file has been written, and the static's initialiser
  // runs once even when several threads ask.
  static const std::string path = [] {
    const std::string written = FixtureFolder().Join("plain.pdf");
    WriteFileBytes(written, PlainPdf());
    return written;
  }();
  return path;
}

const std::string& PlainXmp() {
  static const std::string xmp = kXmp;
  return xmp;
}

const std::vector<EncryptedPdfFixture>& EncryptedPdfFixtures() {
  static const std::vector<EncryptedPdfFixture> fixtures = MakeFixtures();
  return fixtures;
}

const EncryptedPdfFixture& EncryptedPdfFixtureNamed(const std::string& name) {
  for (const EncryptedPdfFixture& fixture : EncryptedPdfFixtures()) {
    if (fixture.name == name) return fixture;
  }
  throw std::invalid_argument("no fixture named " + name);
}

// Checks only that qpdf ran to its end without a timeout or a signal. A nonzero exit status is
// left for the caller to judge.
QpdfRun RunQpdf(const std::vector<std::string>& arguments) {
  ProcessOptions options;
  const ProcessResult result = RunProgram("/usr/bin/qpdf", arguments, options);
  EXPECT_TRUE(result.started && !result.timed_out && result.signal == 0)
      << "qpdf did not run to its end (./test.sh installs it)";
  return {result.exit_status, result.out, result.err};
}

std::map<std::string, std::string> QpdfEncryptionFacts(const std::string& path,
                                                       const std::string& password) {
  const QpdfRun run = RunQpdf(
      {"--password=" + password, "--show-encryption", "--show-encryption-key", path});
  EXPECT_EQ(run.status, 0) << path << ": " << run.err;
  std::map<std::string, std::string> facts;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first " = ", three characters long, so "R = 3" gives facts["R"] = "3" and a
    // later " = " stays in the value. Lines without it are skipped.
    const size_t equals = line.find(" = ");
    if (equals != std::string::npos) facts[line.substr(0, equals)] = line.substr(equals + 3);
  }
  return facts;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes can be read back as soon
// as this returns.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kqtest
