/*
 * Runs two independent decoders, jbig2dec and poppler's pdftoppm, on a stream and returns the page
 * they produce. Each run writes its input into a temporary directory, starts the program and reads
 * the resulting PBM file through ParsePbm. jbig2dec takes the stream directly; for pdftoppm it is
 * first wrapped into a one-page PDF. Output that is missing or malformed throws, so it can't pass
 * for an empty page.
 */
#include "tests/codec/jbig2/jbig2dec_oracle.h"

#include <stdexcept>
#include <string>

#include "tests/codec/oracle.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/pdf_file_builder.h"
#include "tests/support/temp_dir.h"

namespace kqtest {

TestBitmap ParsePbm(const std::string& pbm) {
  size_t at = 0;
  // Skips white space and comments that run from # to the end of the line, then takes everything
  // up to the next white space. `at` stays on that white-space byte, which the code after the
  // height relies on.
  auto next_token = [&]() {
    while (at < pbm.size() && (isspace(uint8_t(pbm[at])) || pbm[at] == '#')) {
      if (pbm[at] == '#') {
        while (at < pbm.size() && pbm[at] != '\n') at++;
      } else {
        at++;
      }
    }
    const size_t start = at;
    while (at < pbm.size() && !isspace(uint8_t(pbm[at]))) at++;
    return pbm.substr(start, at - start);
  };
  if (next_token() != "P4") throw std::runtime_error("no binary PBM");
  // A header that ends early yields an empty token, on which stoi throws.
  const int width = std::stoi(next_token());
  const int height = std::stoi(next_token());
  at++;  // the single white-space byte before the rows
  // Rows are padded to whole bytes: 10 pixels take 2 bytes.
  const int stride = (width + 7) / 8;
  if (pbm.size() < at + size_t(stride) * size_t(height))
    throw std::runtime_error("PBM cut short");
  return UnpackRows(reinterpret_cast<const uint8_t*>(pbm.data() + at), width, height, stride,
                    false);
}

namespace {

TestBitmap RunJbig2dec(const std::vector<std::string>& options,
                       const std::vector<ByteVector>& inputs) {
  TempDir dir;
  std::vector<std::string> arguments = {"-q", "-t", "pbm", "-o", dir.Join("out.pbm")};
  arguments.insert(arguments.end(), options.begin(), options.end());
  // The files are passed in the order of `inputs`, so the global segments have to come before the
  // page.
  for (size_t i = 0; i < inputs.size(); i++) {
    const std::string path = dir.Join("in" + std::to_string(i) + ".jb2");
    WriteFileBytes(path, std::string(inputs[i].begin(), inputs[i].end()));
    arguments.push_back(path);
  }
  Run("/usr/bin/jbig2dec", arguments);
  return ParsePbm(ReadFileBytes(dir.Join("out.pbm")));
}

}  // namespace

TestBitmap Jbig2decFile(const ByteVector& file) { return RunJbig2dec({}, {file}); }

TestBitmap Jbig2decEmbedded(const ByteVector& page, const ByteVector& globals) {
  if (globals.empty()) return RunJbig2dec({"-e"}, {page});
  return RunJbig2dec({"-e"}, {globals, page});
}

TestBitmap PdftoppmEmbedded(const ByteVector& page, const ByteVector& globals, int width,
                            int height) {
  // The page measures one point per image pixel. At 72 dpi a point is one output pixel, so the
  // image is rendered without scaling and can be compared pixel by pixel.
  const std::string size = std::to_string(width) + " " + std::to_string(height);
  PdfFileBuilder pdf;
  pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size +
                       "] /Resources << /XObject << /Im 5 0 R >> >> /Contents 4 0 R >>");
  pdf.AddStream(
      4, "", "q " + std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /Im Do Q");
  std::string parameters;
  if (!globals.empty()) {
    pdf.AddStream(6, "", std::string(globals.begin(), globals.end()));
    parameters = " /DecodeParms << /JBIG2Globals 6 0 R >>";
  }
  pdf.AddStream(5,
                "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                    std::to_string(height) + " /ImageMask true /Filter /JBIG2Decode" + parameters,
                std::string(page.begin(), page.end()));
  pdf.SetTrailer("Root", "1 0 R");
  pdf.EndSection();
  TempDir dir;
  WriteFileBytes(dir.Join("page.pdf"), pdf.Finish());
  // An image mask paints exactly its black pixels; a 1-bit grey image would
  // be dithered.
  Run("/usr/bin/pdftoppm", {"-mono", "-r", "72", dir.Join("page.pdf"), dir.Join("out")});
  // pdftoppm names its single page out-1.pbm (or out-01.pbm and so on).
  for (const char* name : {"out-1.pbm", "out-01.pbm", "out-001.pbm"}) {
    const std::string path = dir.Join(name);
    if (FILE* file = fopen(path.c_str(), "rb")) {
      fclose(file);
      return ParsePbm(ReadFileBytes(path));
    }
  }
  throw std::runtime_error("pdftoppm wrote no page");
}

}  // namespace kqtest
