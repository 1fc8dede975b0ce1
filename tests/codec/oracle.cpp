#include "tests/codec/oracle.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace kqtest {

namespace {

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream file(path, std::ios::binary);
  file << data;
  if (!file) throw std::runtime_error("cannot write " + path);
}

// Runs `program` with `input` as its standard input. The input goes through
// a file: a large input fed through a pipe could block while the program
// waits for its own output to be read.
Bytes Run(const std::string& program, const std::vector<std::string>& arguments,
          const Bytes& input) {
  TempDir dir;
  const std::string input_path = dir.Join("input");
  WriteFile(input_path, std::string(input.begin(), input.end()));
  ProcessOptions options;
  options.environment = {{"KQ_ORACLE_INPUT", input_path}};
  options.timeout = std::chrono::milliseconds(60000);
  std::vector<std::string> shell_arguments = {"-c", "exec \"$0\" \"$@\" < \"$KQ_ORACLE_INPUT\"",
                                              program};
  shell_arguments.insert(shell_arguments.end(), arguments.begin(), arguments.end());
  const ProcessResult result = RunProgram("/bin/sh", shell_arguments, options);
  if (!result.ExitedWith(0)) {
    throw std::runtime_error(program + " failed (installed? exit " +
                             std::to_string(result.exit_status) + "): " + result.err);
  }
  return Bytes(result.out.begin(), result.out.end());
}

std::string BuildPdf(const Bytes& data, const std::string& dictionary_entries) {
  std::string pdf = "%PDF-1.5\n";
  std::string offsets;
  auto add_object = [&](const std::string& body) {
    char entry[32];
    std::snprintf(entry, sizeof(entry), "%010zu 00000 n \n", pdf.size());
    offsets += entry;
    pdf += body;
  };
  add_object("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  add_object("2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n");
  add_object("3 0 obj\n<< /Length " + std::to_string(data.size()) + " " + dictionary_entries +
             " >>\nstream\n" + std::string(data.begin(), data.end()) + "\nendstream\nendobj\n");
  const size_t xref = pdf.size();
  pdf += "xref\n0 4\n0000000000 65535 f \n" + offsets;
  pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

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
  TempDir dir;
  const std::string path = dir.Join("stream.pdf");
  WriteFile(path, BuildPdf(data, dictionary_entries));
  return Run("/usr/bin/qpdf", {"--show-object=3", "--filtered-stream-data", path}, Bytes());
}

}  // namespace kqtest
