// Writes a large PDF through the tests' file builder: a page tree of
// intermediate nodes of 100 pages each, every page with a deflated content
// stream and a link annotation. Built by bench/parse-large-pdf.sh (and the
// re-save benchmark).
//   large_pdf_generator OUT [PAGES]   PAGES defaults to 5000
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/pdf_file_builder.h"

namespace {

constexpr int kPagesPerNode = 100;

std::string PageContent(int page) {
  std::string content = "q 0.2 0.3 0.6 rg 72 72 468 648 re S Q\nBT /F1 11 Tf 14 TL 72 720 Td\n";
  for (int line = 0; line < 12; ++line) {
    content += "(Page " + std::to_string(page + 1) + ", line " + std::to_string(line + 1) +
               ": the quick brown fox jumps over the lazy dog) '\n";
  }
  return content + "ET\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT [PAGES]\n", argv[0]);
    return 2;
  }
  const int pages = argc > 2 ? std::atoi(argv[2]) : 5000;
  if (pages <= 0) return 2;
  const int nodes = (pages + kPagesPerNode - 1) / kPagesPerNode;

  // 1 catalog, 2 root of the page tree, 3 font, then the nodes, then three
  // objects per page: page, contents, annotation.
  const uint32_t first_node = 4;
  const uint32_t first_page = first_node + nodes;
  const auto page_objnum = [&](int page) { return first_page + 3 * static_cast<uint32_t>(page); };
  const auto ref = [](uint32_t objnum) { return std::to_string(objnum) + " 0 R"; };

  kqtest::PdfFileBuilder builder("1.4");
  builder.SetTrailer("Root", ref(1));
  builder.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string node_kids;
  for (int node = 0; node < nodes; ++node) node_kids += ref(first_node + node) + " ";
  builder.AddObject(2, "<< /Type /Pages /Kids [" + node_kids + "] /Count " +
                           std::to_string(pages) + " >>");
  builder.AddObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int node = 0; node < nodes; ++node) {
    const int begin = node * kPagesPerNode;
    const int end = std::min(pages, begin + kPagesPerNode);
    std::string kids;
    for (int page = begin; page < end; ++page) kids += ref(page_objnum(page)) + " ";
    builder.AddObject(first_node + node, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids +
                                             "] /Count " + std::to_string(end - begin) + " >>");
  }
  for (int page = 0; page < pages; ++page) {
    const uint32_t objnum = page_objnum(page);
    const uint32_t node = first_node + page / kPagesPerNode;
    builder.AddObject(objnum, "<< /Type /Page /Parent " + ref(node) +
                                  " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>"
                                  " /Contents " + ref(objnum + 1) + " /Annots [" +
                                  ref(objnum + 2) + "] >>");
    builder.AddStream(objnum + 1, "", PageContent(page), true);
    builder.AddObject(objnum + 2, "<< /Type /Annot /Subtype /Link /Rect [72 700 300 720]"
                                  " /Border [0 0 0] /A << /S /URI /URI (https://example.com/page" +
                                      std::to_string(page + 1) + ") >> >>");
  }
  builder.EndSection();
  std::ofstream out(argv[1], std::ios::binary);
  out << builder.Finish();
  return out.good() ? 0 : 1;
}
