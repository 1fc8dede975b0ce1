// Writing a generated document to a file and reading it back through the
// independent tools: qpdf's check, pdfimages' list and pdftoppm's pixels.
#pragma once

#include <string>
#include <vector>

class PdfDocument;

namespace pagetest {

// The document written in full into `path`.
void WriteDocument(PdfDocument* document, const std::string& path);

// pdftoppm's first page at `dpi`, vector antialiasing off, as R, G, B.
struct Rendered {
  int width = 0;
  int height = 0;
  std::string rgb;
  const char* Pixel(int x, int y) const { return rgb.data() + 3 * (y * width + x); }
};
Rendered Render(const std::string& path, int dpi);

// pdfimages -list rows: each row's columns after the header.
std::vector<std::vector<std::string>> ListImages(const std::string& path);

// Whether every q has its Q in the content, none closing what was not
// opened.
bool SaveLevelsBalance(const std::string& content);

}  // namespace pagetest
