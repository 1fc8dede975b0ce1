// Helpers of the file writer tests: writing into memory (failing at a
// chosen block on request), realistic fixtures made by the oracles, and the
// oracles' views of a written file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_stream.h"

class PdfDocument;

namespace writertest {

// Collects the blocks written into a string. A block for which `fail_when`
// answers true fails, and so does every later one.
class MemoryFileWrite final : public FileWrite {
 public:
  explicit MemoryFileWrite(std::string* out,
                           std::function<bool(std::string_view block)> fail_when = {})
      : out_(out), fail_when_(std::move(fail_when)) {}

  bool WriteBlock(const void* data, uint32_t size) override;
  void Release() override { delete this; }

 private:
  std::string* out_;
  std::function<bool(std::string_view block)> fail_when_;
  bool failed_ = false;
};

struct WriteResult {
  bool written = false;
  std::string bytes;
};
// The document written with the flags; `prefix` stands in the output
// before the writer's first block (the source of a kSourcePresent update).
WriteResult WriteToMemory(PdfDocument* document, uint32_t flags = 0, bool reserialize = false,
                          const std::string& prefix = "");

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};
// A program from PATH, run to its end.
ToolRun RunTool(const std::string& name, const std::vector<std::string>& arguments);

// A file that ghostscript writes from a PostScript program: real fonts,
// embedded and subset, and images.
std::string GhostscriptPdf(const std::string& postscript);
// qpdf's rewrite of the bytes with the options ("--object-streams=generate").
std::string QpdfRewrite(const std::string& bytes, const std::vector<std::string>& options);

// qpdf --check exits 0 without having to reconstruct the cross-reference
// data.
void ExpectQpdfAcceptsAsIs(const std::string& path);
// qpdf --show-xref lists every object as uncompressed, at an offset.
void ExpectEveryObjectUncompressed(const std::string& path);
// pdftoppm's pages at 30 dpi, as bytes, in page order.
std::vector<std::string> RenderPages(const std::string& path);

// qpdf's JSON of every object by number, streams decoded, in a form that
// a full rewrite keeps: generations read as 0, no stream Length, Filter or
// DecodeParms, no Producer. Object and cross-reference streams are left
// out, as a full rewrite drops them.
std::map<uint32_t, nlohmann::json> ComparableObjects(const std::string& path);

}  // namespace writertest
