/*
 * Hands test data to outside programs and returns what they print. Run is the common path: it
 * copies the input into the process options, runs the program and turns its output into bytes, or
 * throws with the program's error text. zlib-flate and Python take the data on standard input,
 * while qpdf needs a file, so QpdfDecodeStream first builds one in a temporary folder.
 */
#include "tests/codec/oracle.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/pdf_file_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kqtest {

Bytes Run(const std::string& program, const std::vector<std::string>& arguments,
          const Bytes& input) {
  ProcessOptions options;
  options.input.assign(input.begin(), input.end());
  const ProcessResult result = RunProgram(program, arguments, options);
  // qpdf exits with 3 when it has only warnings, so a stream it merely complains about throws as
  // well.
  if (!result.ExitedWith(0)) {
    throw std::runtime_error(program + " failed (installed? exit " +
                             std::to_string(result.exit_status) + "): " + result.err);
  }
  return Bytes(result.out.begin(), result.out.end());
}

Bytes ZlibFlateUncompress(const Bytes& compressed) {
  return Run("/usr/bin/zlib-flate", {"-uncompress"}, compressed);
}

Bytes PythonA85Decode(const Bytes& text) {
  return Run("/usr/bin/python3",
             {"-c",
              "import base64, sys; "
              "sys.stdout.buffer.write(base64.a85decode(sys.stdin.buffer.read(), adobe=True))"},
             text);
}

Bytes QpdfDecodeStream(const Bytes& data, const std::string& dictionary_entries) {
  PdfFileBuilder pdf;
  pdf.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.AddObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  pdf.AddStream(3, dictionary_entries, std::string(data.begin(), data.end()));
  pdf.SetTrailer("Root", "1 0 R");
  pdf.EndSection();
  // A local, so it outlives the Run call in the return statement and the file is there while qpdf
  // reads it.
  TempDir dir;
  const std::string path = dir.Join("stream.pdf");
  WriteFileBytes(path, pdf.Finish());
  return Run("/usr/bin/qpdf", {"--show-object=3", "--filtered-stream-data", path}, Bytes());
}

}  // namespace kqtest
