// Real-looking files: PostScript pages through ps2pdf (every font
// embedded), with a cairo-written copy, qpdf's object-stream and
// uncompressed copies, and a copy whose standard fonts are not embedded.
// On every page of every copy, our images, boxes, text and text positions
// agree with pdfimages, ghostscript's bbox and txtwrite devices and
// pdftotext.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/graphics_module.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/color_space.h"
#include "pdf/page/content_parser.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/form.h"
#include "pdf/page/form_object.h"
#include "pdf/page/image_object.h"
#include "pdf/page/page.h"
#include "pdf/page/pdf_font.h"
#include "pdf/page/pdf_image.h"
#include "pdf/page/text_object.h"
#include "pdf/page/text_state.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/pdf/page/oracle_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/pdf/page/text_words.h"
#include "tests/support/temp_dir.h"

namespace {

using pagetest::ForEachObject;
using pagetest::OurWords;
using pagetest::PdftotextWords;
using pagetest::Word;

// Five pages of 300 x 200: text in three standard fonts; images of 1, 8 and
// 24 bits (the small ones written inline); forms holding images, and a mesh
// shading; curves with dashes; straight lines of several widths.
const std::string kPostScript = std::string(R"(%!PS
<< /NeverEmbed [ ] >> setdistillerparams
/page { << /PageSize [300 200] >> setpagedevice } def
page
/Helvetica findfont 12 scalefont setfont
20 150 moveto (Hello world of text) show
/Times-Roman findfont 10 scalefont setfont
20 130 moveto (Second line, here) show
/Courier findfont 9 scalefont setfont
40 60 moveto (Fixed pitch words) show
)") + pagetest::kBars3FontDefinition + R"(/Bars3 findfont 16 scalefont setfont
20 30 moveto (ABBA AB) show
showpage
page
gsave 20 20 translate 40 40 scale
8 8 8 [8 0 0 8 0 0] {<000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f>} image grestore
gsave 80 20 translate 40 30 scale
4 3 8 [4 0 0 3 0 0] {<ff000000ff000000ffffff00ff00ff00ffff000000000080808080ff80ff80ff8080c0c0c0>} false 3 colorimage grestore
gsave 140 20 translate 50 50 scale
16 16 1 [16 0 0 16 0 0] {<f0f00f0ff0f00f0ff0f00f0ff0f00f0ff0f00f0ff0f00f0ff0f00f0ff0f00f0f0f0ff0f00f0ff0f00f0ff0f00f0ff0f00f0ff0f00f0ff0f00f0ff0f00f0ff0f0>} image grestore
gsave 200 20 translate 60 60 scale
/DeviceRGB setcolorspace
/big 12288 string def 0 1 12287 { big exch dup 37 mul 255 and put } for
<< /ImageType 1 /Width 64 /Height 64 /BitsPerComponent 8 /Decode [0 1 0 1 0 1]
   /ImageMatrix [64 0 0 64 0 0] /DataSource big >> image grestore
showpage
page
/MyForm << /FormType 1 /BBox [0 0 50 50] /Matrix [1 0 0 1 0 0]
  /PaintProc { pop 0 0 moveto 50 50 lineto stroke 5 5 40 40 rectfill
    gsave 10 10 translate 20 20 scale 2 2 8 [2 0 0 2 0 0] {<00ff8040>} image grestore } >> def
gsave 20 20 translate MyForm execform grestore
gsave 100 100 translate 0.5 0.5 scale MyForm execform grestore
<< /ShadingType 4 /ColorSpace /DeviceRGB
   /DataSource [0 150 10 1 0 0  0 290 190 0 1 0  0 200 100 0 0 1] >> shfill
showpage
page
3 setlinewidth 30 30 moveto 60 170 120 10 150 150 curveto stroke
[6 3] 0 setdash 1 setlinewidth 160 40 moveto 200 180 240 20 270 120 curveto stroke
showpage
page
2 setlinewidth 20 20 moveto 100 60 lineto stroke
[4 2] 0 setdash 4 setlinewidth 120 30 moveto 180 80 lineto stroke [] 0 setdash
0.5 setlinewidth 200 150 moveto 280 150 lineto 280 180 lineto closepath stroke
showpage
)";

// Pages whose bounding boxes are compared (images, shadings, paths) and
// those of them without curves.
constexpr int kBoxPages[] = {2, 3, 4, 5};
// The upper bound on our boxes is tried on these pages only. Page 4 draws curves, so there our box
// must be large enough but may be larger.
constexpr int kStraightPages[] = {2, 3, 5};
// The widest line on the straight pages.
constexpr float kWidestLine = 4;

// Reads the bytes unchanged, since offsets and stream lengths in a PDF count them. A file that
// can't be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The four copies of the PostScript pages, made once for the suite.
class ContentOracle : public testing::Test {
 protected:
  // Runs once before the first test. Three of the copies are made from ps2pdf.pdf, so that file
  // comes first. A failing tool ends the setup and leaves the later copies unmade.
  static void SetUpTestSuite() {
    dir_ = new kqtest::TempDir();
    const std::string ps = dir_->Join("pages.ps");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // ps2pdf reads it.
    std::ofstream(ps) << kPostScript;
    const std::string original = dir_->Join("ps2pdf.pdf");
    writertest::ToolRun run = writertest::RunTool("ps2pdf", {ps, original});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string standard_ps = dir_->Join("standard.ps");
    // Rewrites the setdistillerparams line at the top of kPostScript. The pattern needs the exact
    // spacing of "[ ]" there: without a match the text would pass unchanged and this copy would
    // embed its fonts like the first.
    std::ofstream(standard_ps) << std::regex_replace(
        kPostScript, std::regex(R"(/NeverEmbed \[ \])"),
        "/NeverEmbed [/Helvetica /Times-Roman /Courier]");
    run = writertest::RunTool("ps2pdf", {standard_ps, dir_->Join("standard.pdf")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = writertest::RunTool("pdftocairo", {"-pdf", original, dir_->Join("cairo.pdf")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = writertest::RunTool("qpdf", {"--object-streams=generate", original,
                                       dir_->Join("objstm.pdf")});
    ASSERT_EQ(run.status, 0) << run.err;
    run = writertest::RunTool("qpdf", {"--qdf", "--stream-data=uncompress", original,
                                       dir_->Join("plain.pdf")});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::vector<std::string> Copies() {
    return {dir_->Join("ps2pdf.pdf"), dir_->Join("cairo.pdf"), dir_->Join("objstm.pdf"),
            dir_->Join("plain.pdf"), StandardFontsCopy()};
  }
  // The copy whose standard fonts are drawn by substitutes.
  static std::string StandardFontsCopy() { return dir_->Join("standard.pdf"); }

  // Static, because the setup runs before a test object exists, and a pointer, so that the folder
  // lives from SetUpTestSuite to TearDownTestSuite and not until the program ends.
  static kqtest::TempDir* dir_;
};

kqtest::TempDir* ContentOracle::dir_ = nullptr;

// A copy opened by our parser, its pages parsed one at a time with the
// file's own fonts (faces through the graphics module's font manager).
class ParsedCopy {
 public:
  explicit ParsedCopy(const std::string& path) : parsed_(ReadFile(path)) {}
  bool opened() const { return parsed_.opened(); }
  int CountPages() { return parsed_.document()->GetPageCount(); }
  // Takes an index from 0, while the tools count pages from 1. The page is loaded from this
  // object's document, so it must not outlive the ParsedCopy.
  std::unique_ptr<PdfPage> ParsePage(int index) {
    auto page = std::make_unique<PdfPage>();
    page->Load(parsed_.document(), parsed_.document()->GetPage(index), false);
    PdfContentParseOptions options;
    page->ParseContent(&options);
    return page;
  }

 private:
  struct GraphicsModuleMade {
    GraphicsModuleMade() { GraphicsModule::Create(); }
  };
  // Members are built in this order and destroyed in reverse: the graphics module is made before
  // the page modules, and both before the document is opened, which is also the first to go.
  GraphicsModuleMade graphics_;
  pagetest::PageModules modules_;
  pagetest::ParsedDocument parsed_;
};

// The words are those in the color column of pdfimages -list, where device and calibrated spaces
// share one name.
const char* ColorName(int family) {
  switch (family) {
    case kFamilyDeviceGray:
    case kFamilyCalGray:
      return "gray";
    case kFamilyDeviceRGB:
    case kFamilyCalRGB:
      return "rgb";
    case kFamilyDeviceCMYK:
      return "cmyk";
    case kFamilyIndexed:
      return "index";
    case kFamilyICCBased:
      return "icc";
    case kFamilySeparation:
      return "sep";
    case kFamilyDeviceN:
      return "devn";
    case kFamilyLab:
      return "lab";
    default:
      return "-";
  }
}

// Takes 72 points to the inch and rounds to the nearest whole number: 64 pixels over 60 points are
// 76.8, so 77. The sign is dropped because a mirrored image has a negative extent. The extent must
// not be 0.
int RoundedPpi(double pixels, double extent) {
  return static_cast<int>(std::floor(std::fabs(pixels * 72.0 / extent) + 0.5));
}

// Our images of a page as pdfimages lists them: width, height, colour,
// components, bits, inline or not, x-ppi and y-ppi.
std::vector<std::string> OurImages(PdfDocument* document, const PdfPage* page) {
  std::vector<std::string> rows;
  // The walk hands over the matrix of what surrounds each object, so images within forms are
  // listed along with those placed directly on the page.
  ForEachObject(page, Matrix(), [&](const PdfPageObject* object, const Matrix& outer) {
    if (object->GetKind() != kImageObject) return;
    const auto* placed = static_cast<const PdfImageObject*>(object);
    const PdfImage* image = placed->GetImage();
    const PdfDictionary* dict = image->GetStream()->GetDict();
    const PdfColorSpace* space =
        DocResourceCache::Of(document)->GetColorSpace(dict->GetElement("ColorSpace"), nullptr);
    // A copy, since Concat changes the matrix it is called on. The image's own matrix comes first
    // and the surrounding one after it: an image scaled by 20 in a form drawn at 0.5 covers 10
    // points.
    Matrix matrix = placed->matrix;
    matrix.Concat(outer);
    std::ostringstream row;
    // An image without a colour space is listed as "-" with one component. A stream without an
    // object number stands in the content itself, hence inline. Upright images have b and c at 0,
    // so the sums are just a for the width and d for the height.
    row << image->GetWidth() << " " << image->GetHeight() << " "
        << (space ? ColorName(space->GetFamily()) : "-") << " "
        << (space ? space->CountComponents() : 1) << " " << dict->GetInteger("BitsPerComponent")
        << " " << (image->GetStream()->GetObjNum() ? "object" : "inline") << " "
        << RoundedPpi(image->GetWidth(), matrix.a + matrix.c) << " "
        << RoundedPpi(image->GetHeight(), matrix.b + matrix.d);
    rows.push_back(row.str());
  });
  return rows;
}

// pdfimages' rows of a page in the same form.
std::vector<std::string> ListedImages(const std::vector<std::vector<std::string>>& listed,
                                      int page_number) {
  std::vector<std::string> rows;
  for (const std::vector<std::string>& row : listed) {
    // The size is tested first, as it protects row[0] and the highest index used below, 13.
    if (row.size() < 14 || std::stoi(row[0]) != page_number) continue;
    // An inline image has the one word [inline] where others have an object number and a
    // generation, so the columns after it stand one place further left: x-ppi is 11 instead of 12.
    const bool is_inline = row[10] == "[inline]";
    const size_t ppi = is_inline ? 11 : 12;
    rows.push_back(row[3] + " " + row[4] + " " + row[5] + " " + row[6] + " " + row[7] + " " +
                   (is_inline ? "inline" : "object") + " " + row[ppi] + " " + row[ppi + 1]);
  }
  return rows;
}

TEST_F(ContentOracle, ImagesMatchPdfimages) {
  for (const std::string& path : Copies()) {
    const std::vector<std::vector<std::string>> listed = pagetest::ListImages(path);
    ParsedCopy copy(path);
    ASSERT_TRUE(copy.opened()) << path;
    size_t images = 0;
    for (int i = 0; i < copy.CountPages(); ++i) {
      std::unique_ptr<PdfPage> page = copy.ParsePage(i);
      const std::vector<std::string> ours = OurImages(page->GetDocument(), page.get());
      EXPECT_EQ(ours, ListedImages(listed, i + 1)) << path << " page " << i + 1;
      images += ours.size();
    }
    // Four images on page 2, and the one in MyForm drawn twice on page 3. The total keeps the test
    // from passing when both lists are empty.
    EXPECT_EQ(images, 6u) << path;
  }
}

// In points, in the order of the four numbers ghostscript prints, which fill the fields by
// position.
struct Box {
  double left, bottom, right, top;
};

// ghostscript's HiResBoundingBox of every page, in order.
std::vector<Box> GhostscriptBoxes(const std::string& path) {
  const writertest::ToolRun run = writertest::RunTool(
      "gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", path});
  std::vector<Box> boxes;
  const std::regex line(R"(%%HiResBoundingBox: ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+))");
  // The bbox device reports on the error stream, so both outputs are searched. The joined text
  // needs a name, because the iterators point into it.
  const std::string text = run.out + run.err;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    boxes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                     std::stod((*it)[4])});
  }
  return boxes;
}

TEST_F(ContentOracle, BoxesHoldGhostscriptsBoundingBox) {
  for (const std::string& path : Copies()) {
    const std::vector<Box> expected = GhostscriptBoxes(path);
    ParsedCopy copy(path);
    ASSERT_EQ(static_cast<int>(expected.size()), copy.CountPages()) << path;
    for (int number : kBoxPages) {
      std::unique_ptr<PdfPage> page = copy.ParsePage(number - 1);
      PtrList::Node* node = page->GetObjectList().GetHeadPosition();
      ASSERT_TRUE(node) << path << " page " << number;
      // Starts from the first object's box, because a union begun with an empty rectangle could
      // pull in the origin. A page without objects is therefore fatal above.
      FloatRect ours = static_cast<PdfPageObject*>(node->data)->GetBoxRect();
      for (node = node->next; node; node = node->next) {
        ours.Union(static_cast<PdfPageObject*>(node->data)->GetBoxRect());
      }
      const Box& gs = expected[number - 1];
      // The bbox device measures in pixels of 1/4000 inch.
      const double slack = 72.0 / 4000;
      // Ours must hold all that ghostscript marked, give or take 0.018 points. It may be larger,
      // so each side is compared in one direction only.
      EXPECT_LE(ours.left, gs.left + slack) << path << " page " << number;
      EXPECT_LE(ours.bottom, gs.bottom + slack) << path << " page " << number;
      EXPECT_GE(ours.right, gs.right - slack) << path << " page " << number;
      EXPECT_GE(ours.top, gs.top - slack) << path << " page " << number;
      if (std::find(std::begin(kStraightPages), std::end(kStraightPages), number) ==
          std::end(kStraightPages)) {
        continue;
      }
      // Keeps the test from passing with boxes that are simply huge: on each side ours may reach
      // at most 4 points beyond ghostscript's.
      EXPECT_GE(ours.left, gs.left - kWidestLine) << path << " page " << number;
      EXPECT_GE(ours.bottom, gs.bottom - kWidestLine) << path << " page " << number;
      EXPECT_LE(ours.right, gs.right + kWidestLine) << path << " page " << number;
      EXPECT_LE(ours.top, gs.top + kWidestLine) << path << " page " << number;
    }
  }
}

// txtwrite's baselines of one page's spans, top down.
std::vector<double> TxtwriteBaselines(const std::string& path, int number) {
  // TextFormat=0 prints the spans with their coordinates as XML, and the output file "-" sends
  // them to standard output, which the search below reads.
  const writertest::ToolRun run = writertest::RunTool(
      "gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-dTextFormat=0",
             "-dFirstPage=" + std::to_string(number), "-dLastPage=" + std::to_string(number),
             "-sOutputFile=-", path});
  std::vector<double> baselines;
  const std::regex span(R"re(<span bbox="[-\d.]+ ([-\d.]+) )re");
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), span), end; it != end; ++it) {
    baselines.push_back(std::stod((*it)[1]));
  }
  return baselines;
}

TEST_F(ContentOracle, TextPositionsMatchPdftotextAndTxtwrite) {
  for (const std::string& path : Copies()) {
    ParsedCopy copy(path);
    // Only the first page shows text; index 0 here is page 1 for the tools.
    std::unique_ptr<PdfPage> page = copy.ParsePage(0);
    const std::vector<Word> ours = OurWords(page.get());
    const std::vector<Word> expected = PdftotextWords(path, 1);
    // Fatal, since the loop below indexes both lists together. The twelve words are 4 + 3 + 3 in
    // the standard fonts and the 2 of ABBA AB.
    ASSERT_EQ(ours.size(), expected.size()) << path;
    // cairo re-encodes the Type 3 font without a space: its line is one word.
    ASSERT_EQ(ours.size(), path == dir_->Join("cairo.pdf") ? 11u : 12u) << path;
    // Substitutes draw other shapes: their extents are the writer's widths
    // but pdftotext's own measure, so only the text is compared.
    const bool embedded = path != StandardFontsCopy();
    std::vector<double> baselines;
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].text, expected[i].text) << path << " word " << i;
      if (embedded) {
        EXPECT_NEAR(ours[i].x_min, expected[i].x_min, 0.05) << path << " word " << i;
        EXPECT_NEAR(ours[i].x_max, expected[i].x_max, 0.05) << path << " word " << i;
      }
      // Turns words into lines: words on one baseline add it once, and a step of more than 0.5
      // starts a new one. This needs the words of a line to come next to each other. The page's
      // twelve words give four baselines.
      if (baselines.empty() || std::fabs(baselines.back() - ours[i].baseline) > 0.5) {
        baselines.push_back(ours[i].baseline);
      }
    }
    const std::vector<double> gs = TxtwriteBaselines(path, 1);
    // The baselines pair up only if txtwrite makes one span for each line.
    ASSERT_EQ(baselines.size(), gs.size()) << path;
    for (size_t i = 0; i < gs.size(); ++i) {
      EXPECT_NEAR(baselines[i], gs[i], 1.0) << path << " line " << i;
    }
  }
}

}  // namespace
