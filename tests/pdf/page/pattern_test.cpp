/*
 * Tests how the resource cache turns pattern and shading objects into loaded patterns, and how the
 * bounds of mesh shadings are computed. Meshes are packed bit by bit into streams and placed in a
 * one-page file; our bounds are read from the shading object, while Ghostscript renders the page
 * and the painted pixels are measured. A second group calls GetMeshBounds directly on small
 * streams whose coordinates can be decoded by hand. A pattern must be loaded before its functions,
 * colour space and type are passed to GetMeshBounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_object_table.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/color_space.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/mesh_stream_reader.h"
#include "pdf/page/pdf_function.h"
#include "pdf/page/pdf_pattern.h"
#include "tests/pdf/page/function_test_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/mesh_bit_packer.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using pagetest::StreamText;

// With exponent 1 between 0 and 1 this function returns its input, so 0.25 stays 0.25: one input
// and one output, as a single grey component needs.
const std::string kGrey = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";

// The flag given to GetPattern tells how the object was named: false for a pattern, true for a
// bare shading painted by sh. GetPattern only finds or makes the object; Load then reads a
// shading's type, functions and colour space.
TEST(ShadingPattern, PatternsByType) {
  pagetest::PageModules modules;
  PdfDocument document;
  DocResourceCache* cache = DocResourceCache::Of(&document);
  pdftest::ObjectPtr tiling = pdftest::Parse(
      StreamText("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 "
                 "/Matrix [2 0 0 2 5 6]",
                 ""));
  PdfPattern* pattern = cache->GetPattern(tiling.get(), false);
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->GetKind(), kTilingPattern);
  EXPECT_EQ(pattern->GetMatrix().e, 5);
  // Getting the pattern does not load its content, so there is no form yet. The next call must
  // find the same pattern in the cache.
  EXPECT_EQ(static_cast<PdfTilingPattern*>(pattern)->GetForm(), nullptr);
  EXPECT_EQ(cache->GetPattern(tiling.get(), false), pattern);

  pdftest::ObjectPtr shading = pdftest::Parse(
      "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] "
      "/Function [" + kGrey + kGrey + kGrey + kGrey + kGrey + kGrey + "] >> >>");
  auto* shading_pattern = static_cast<PdfShadingPattern*>(cache->GetPattern(shading.get(), false));
  ASSERT_NE(shading_pattern, nullptr);
  EXPECT_EQ(shading_pattern->GetKind(), kShadingPattern);
  EXPECT_FALSE(shading_pattern->IsForShadingOperator());
  ASSERT_TRUE(shading_pattern->Load());
  EXPECT_EQ(shading_pattern->GetShadingType(), 2);
  // The array names six functions and four are kept, which is the limit that code walking
  // GetFunctions can count on.
  EXPECT_EQ(shading_pattern->CountFunctions(), 4);
  EXPECT_EQ(shading_pattern->GetColorSpace(), ColorSpaceByName("DeviceGray"));
  PdfFunction* first = shading_pattern->GetFunctions()[0];
  ASSERT_NE(first, nullptr);
  // Loaded once: a second Load keeps what the first made.
  EXPECT_TRUE(shading_pattern->Load());
  EXPECT_EQ(shading_pattern->GetFunctions()[0], first);

  pdftest::ObjectPtr other = pdftest::Parse("<< /PatternType 3 >>");
  EXPECT_EQ(cache->GetPattern(other.get(), false), nullptr);
  // Asking again gives null again, so the first failure left nothing in the cache that could be
  // returned as a pattern.
  EXPECT_EQ(cache->GetPattern(other.get(), false), nullptr);

  pdftest::ObjectPtr no_space =
      pdftest::Parse("<< /ShadingType 2 /Coords [0 0 1 0] /Function " + kGrey + " >>");
  auto* for_sh = static_cast<PdfShadingPattern*>(cache->GetPattern(no_space.get(), true));
  ASSERT_NE(for_sh, nullptr);
  EXPECT_TRUE(for_sh->IsForShadingOperator());
  // The object is itself the shading, with no pattern dictionary around it, hence no pattern
  // object.
  EXPECT_EQ(for_sh->GetPatternObject(), nullptr);
  // Load fails for want of a colour space, yet the function is already counted. A failed Load can
  // therefore leave a partly filled pattern, and callers have to go by its return value.
  EXPECT_FALSE(for_sh->Load());
  EXPECT_EQ(for_sh->CountFunctions(), 1);

  // One object named as a tiling pattern and as a shading for sh is each.
  pdftest::ObjectPtr both = pdftest::Parse(
      "<< /PatternType 1 /ShadingType 2 /ColorSpace /DeviceGray /Function " + kGrey + " >>");
  // The same object yields two patterns of different classes, so the cache has to keep the two
  // uses apart. Sharing one entry would make the cast to a shading pattern below wrong. The last
  // check shows that the second request did not push out the first.
  PdfPattern* as_pattern = cache->GetPattern(both.get(), false);
  PdfPattern* as_shading = cache->GetPattern(both.get(), true);
  ASSERT_NE(as_pattern, nullptr);
  ASSERT_NE(as_shading, nullptr);
  EXPECT_EQ(as_pattern->GetKind(), kTilingPattern);
  ASSERT_EQ(as_shading->GetKind(), kShadingPattern);
  EXPECT_TRUE(static_cast<PdfShadingPattern*>(as_shading)->IsForShadingOperator());
  EXPECT_EQ(cache->GetPattern(both.get(), false), as_pattern);

  // Without a ShadingType the shading still loads once: every sh naming it
  // would otherwise load its functions again.
  pdftest::ObjectPtr untyped =
      pdftest::Parse("<< /ColorSpace /DeviceGray /Function " + kGrey + " >>");
  auto* untyped_sh = static_cast<PdfShadingPattern*>(cache->GetPattern(untyped.get(), true));
  ASSERT_NE(untyped_sh, nullptr);
  ASSERT_TRUE(untyped_sh->Load());
  EXPECT_EQ(untyped_sh->GetShadingType(), 0);
  PdfFunction* untyped_first = untyped_sh->GetFunctions()[0];
  ASSERT_NE(untyped_first, nullptr);
  EXPECT_TRUE(untyped_sh->Load());
  EXPECT_EQ(untyped_sh->GetFunctions()[0], untyped_first);
}

// One mesh: its dictionary entries and its packed data.
struct Mesh {
  int type;
  std::string dict;
  std::string data;
};

// Type 4 starts each vertex with a flag byte, 0 here, so every three vertices make a separate
// triangle. Type 5 has no flags and takes its lattice from rows of three.
Mesh Mesh4Or5(int type, int coordinate_bits, const std::vector<std::pair<int, int>>& points) {
  kqtest::MeshBitPacker packer;
  for (size_t i = 0; i < points.size(); ++i) {
    if (type == 4) packer.Put(0, 8);
    packer.Put(points[i].first, coordinate_bits);
    packer.Put(points[i].second, coordinate_bits);
    // The ninth point gets 8 * 30 = 240, still below 255. A tenth would need 270, which does not
    // fit in 8 bits.
    packer.Put(static_cast<uint32_t>(i * 30), 8);  // never white
    packer.Align();
  }
  std::ostringstream dict;
  // Decode stretches the raw coordinates over the page: in 8 bits a raw 20 becomes 20 / 255 * 300,
  // about 23.5.
  dict << "/ShadingType " << type << " /ColorSpace /DeviceGray /BitsPerCoordinate "
       << coordinate_bits << " /BitsPerComponent 8 " << (type == 4 ? "/BitsPerFlag 8" : "")
       << (type == 5 ? "/VerticesPerRow 3" : "") << " /Decode [0 300 0 300 0 1]";
  return {type, dict.str(), packer.bytes()};
}

// Patches of type 6 or 7 in 16-bit coordinates over 0-300: the first with
// flag 0, the others continuing it with flag 1.
Mesh Patches(int type, int patches) {
  kqtest::MeshBitPacker packer;
  // A fixed seed gives the same patches on each run, so a failure can be repeated. The
  // multiplication wraps in 32 bits, and the low eight bits are dropped because they repeat after
  // short periods in such a generator. Results run from low up to but not including high.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t low, uint32_t high) {
    seed = seed * 1103515245u + 12345u;
    return low + (seed >> 8) % (high - low);
  };
  for (int patch = 0; patch < patches; ++patch) {
    const int flag = patch == 0 ? 0 : 1;
    packer.Put(flag, 8);
    // A continuing patch takes one edge from the patch before it, so it stores four points and two
    // colours fewer: 8 points instead of 12 for type 6, and 12 instead of 16 for type 7.
    const int points = (type == 6 ? 12 : 16) - (flag ? 4 : 0);
    for (int point = 0; point < points; ++point) {
      // Raw 6000 to 60000 out of 65535 decodes to about 27 to 275, inside the 300-unit page, so
      // the page edge cuts nothing off the rendered patch.
      packer.Put(next(6000, 60000), 16);
      packer.Put(next(6000, 60000), 16);
    }
    // Colours stay below 200 of 255 so that painted pixels can be told from the white page.
    for (int color = 0; color < (flag ? 2 : 4); ++color) packer.Put(next(0, 200), 8);
  }
  std::ostringstream dict;
  dict << "/ShadingType " << type << " /ColorSpace /DeviceGray /BitsPerCoordinate 16 "
       << "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 300 0 300 0 1]";
  return {type, dict.str(), packer.bytes()};
}

// A one-page file whose page paints the shading (object 5) with sh.
std::string ShadingPage(const Mesh& mesh) {
  kqtest::PdfFileBuilder builder =
      pagetest::CatalogBuilder("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources "
                       "<< /Shading << /Sh 5 0 R >> >> /Contents 4 0 R >>");
  builder.AddStream(4, "", "/Sh sh", false);
  builder.AddStream(5, mesh.dict, mesh.data, false);
  builder.EndSection();
  return builder.Finish();
}

// Looks up object 5 the way sh does and computes its bounds with an identity matrix, which leaves
// them in page units. Load has to come before the call, as it supplies the functions and the
// colour space.
FloatRect OurBounds(const std::string& file) {
  pagetest::ParsedDocument parsed(file);
  EXPECT_TRUE(parsed.opened());
  const PdfObject* shading = parsed.document()->GetTable()->GetIndirectObject(5);
  auto* pattern = static_cast<PdfShadingPattern*>(
      DocResourceCache::Of(parsed.document())->GetPattern(shading, true));
  EXPECT_TRUE(pattern && pattern->Load());
  // EXPECT records a failure but does not stop the function, so a null pattern has to be turned
  // away here before it is used.
  if (!pattern) return {};
  const Matrix identity;
  return GetMeshBounds(shading->AsStream(), pattern->GetShadingType(), &identity,
                       pattern->GetFunctions(), pattern->CountFunctions(),
                       pattern->GetColorSpace());
}

// Ghostscript's bounding-box device takes a shading fill as unbounded, so
// the page is rendered in grey at kOracleDpi and the painted pixels bound.
constexpr int kOracleDpi = 144;

// Returns false if Ghostscript fails, the image is not a complete raw grey map, or nothing was
// painted; box is written on success alone.
bool GhostscriptBounds(const std::string& file, FloatRect& box) {
  kqtest::TempDir dir;
  const std::string path = dir.Join("mesh.pdf");
  const std::string image = dir.Join("mesh.pgm");
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before Ghostscript opens it.
  std::ofstream(path, std::ios::binary) << file;
  const kqtest::ProcessResult result = kqtest::RunProgram(
      kqtest::FindOnPath("gs"), {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pgmraw",
                                 "-r" + std::to_string(kOracleDpi), "-sOutputFile=" + image, path});
  if (!result.ExitedWith(0)) return false;
  std::ifstream in(image, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> std::ws;
  while (in.peek() == '#') in.ignore(1 << 20, '\n');
  in >> width >> height >> max;
  // One whitespace byte separates the header from the pixels. Skipping all whitespace instead
  // could swallow pixels whose values happen to be whitespace codes.
  in.get();
  std::vector<char> pixels(static_cast<size_t>(width) * height);
  if (magic != "P5" || !in.read(pixels.data(), pixels.size())) return false;
  // The limits start reversed, so the first painted pixel sets all four, and right stays at -1
  // when there is none.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Where char is signed a white pixel reads as -1, so it is converted before the comparison
      // with 255.
      if (static_cast<uint8_t>(pixels[static_cast<size_t>(y) * width + x]) == 255) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return false;
  // One pixel is 72 / 144 = 0.5 units. Image rows run downwards and page coordinates upwards, so
  // rows are turned over. The added 1 takes the far edge of a pixel: in an image 600 high, bottom
  // row 599 gives (600 - 599 - 1) * 0.5 = 0.
  const float scale = 72.0f / kOracleDpi;
  box = FloatRect(left * scale, (right + 1) * scale, (height - bottom - 1) * scale,
                  (height - top) * scale);
  return true;
}

TEST(MeshBounds, AgreeWithGhostscript) {
  pagetest::PageModules modules;
  if (kqtest::FindOnPath("gs").empty()) GTEST_SKIP() << "gs is not installed";
  // Six vertices give two triangles that share an edge. The nine below form a lattice of three
  // rows by three.
  const std::vector<std::pair<int, int>> triangle_points = {
      {20, 30}, {200, 40}, {90, 250}, {200, 40}, {90, 250}, {250, 240}};
  const std::vector<std::pair<int, int>> lattice_points = {
      {10, 10}, {100, 20}, {250, 15}, {15, 120}, {110, 130}, {240, 125},
      {20, 250}, {120, 245}, {230, 252}};
  const Mesh meshes[] = {Mesh4Or5(4, 8, triangle_points), Mesh4Or5(5, 8, lattice_points),
                         Patches(6, 3), Patches(7, 2)};
  for (const Mesh& mesh : meshes) {
    SCOPED_TRACE("type " + std::to_string(mesh.type));
    const std::string file = ShadingPage(mesh);
    const FloatRect ours = OurBounds(file);
    FloatRect theirs;
    ASSERT_TRUE(GhostscriptBounds(file, theirs));
    // One device pixel of rounding either way.
    const float pixel = 72.0f / kOracleDpi;
    // Types 4 and 5 paint right up to their vertices, so both boxes must agree on each side. For
    // patches our box includes the control points and needs only to contain the painted area.
    if (mesh.type <= 5) {
      EXPECT_NEAR(ours.left, theirs.left, pixel);
      EXPECT_NEAR(ours.right, theirs.right, pixel);
      EXPECT_NEAR(ours.bottom, theirs.bottom, pixel);
      EXPECT_NEAR(ours.top, theirs.top, pixel);
    } else {
      // Control points lie outside the painted patch.
      EXPECT_LE(ours.left, theirs.left + pixel);
      EXPECT_GE(ours.right, theirs.right - pixel);
      EXPECT_LE(ours.bottom, theirs.bottom + pixel);
      EXPECT_GE(ours.top, theirs.top - pixel);
    }
  }
}

// DeviceGray without functions means one colour value per vertex, which fixes the record length
// the reader steps by.
FloatRect BoundsOf(const std::string& dict, const std::string& data, int type,
                   int function_count = 0) {
  pdftest::ObjectPtr stream = pdftest::Parse(StreamText(dict, data));
  const Matrix identity;
  return GetMeshBounds(stream->AsStream(), type, &identity, nullptr, function_count,
                       ColorSpaceByName("DeviceGray"));
}

// GetMeshBounds reports failure as a box of zeros, so the comparison is exact.
bool IsEmpty(const FloatRect& rect) {
  return rect.left == 0 && rect.right == 0 && rect.bottom == 0 && rect.top == 0;
}

TEST(MeshBounds, EdgeCasesOfTheData) {
  pagetest::PageModules modules;
  // Type 4, 8-bit coordinates over 0-100, one component: byte-aligned records.
  const std::string type4 = "/BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
                            "/Decode [0 100 0 100 0 1]";
  // Each record is flag, x, y, colour. Over 0-100, 0x33 is 51 / 255 * 100 = 20 and 0x66 gives 40,
  // while 0xFF and 0 give 100 and 0. The length is passed because the data holds zero bytes.
  const std::string two = std::string("\0\x33\x66\x10\0\xFF\x00\x20", 8);
  FloatRect bounds = BoundsOf(type4, two, 4);
  EXPECT_NEAR(bounds.left, 20, 1e-4);
  EXPECT_NEAR(bounds.right, 100, 1e-4);
  EXPECT_NEAR(bounds.bottom, 0, 1e-4);
  EXPECT_NEAR(bounds.top, 40, 1e-4);
  // A truncated last record adds nothing.
  bounds = BoundsOf(type4, two + std::string("\0\x05", 2), 4);
  // The stray bytes hold a flag and an x of 5, about 2 after decoding. Had that x been counted,
  // the left edge would have moved from 20.
  EXPECT_NEAR(bounds.left, 20, 1e-4);

  struct EmptyCase {
    const char* name;
    std::string dict;
    int type;
  };
  // Each dictionary has one entry out of range, except the last, which is valid but comes with
  // type 3. The short Decode gives ranges for x and y and none for the colour.
  const EmptyCase empty[] = {
      {"zero coordinate bits", "/BitsPerCoordinate 0 /BitsPerComponent 8 /BitsPerFlag 8 "
                               "/Decode [0 1 0 1 0 1]", 6},
      {"33 coordinate bits", "/BitsPerCoordinate 33 /BitsPerComponent 8 /BitsPerFlag 8 "
                             "/Decode [0 1 0 1 0 1]", 7},
      {"zero component bits", "/BitsPerCoordinate 8 /BitsPerComponent 0 /BitsPerFlag 8 "
                              "/Decode [0 1 0 1 0 1]", 4},
      {"flag of 3 bits", "/BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 3 "
                         "/Decode [0 1 0 1 0 1]", 4},
      {"short Decode", "/BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
                       "/Decode [0 1 0 1]", 5},
      {"not a mesh type", type4, 3},
  };
  for (const EmptyCase& c : empty) {
    SCOPED_TRACE(c.name);
    // There is plenty of data, and 0x7F decodes to about half of the range, so an accepted
    // dictionary would give a box other than zero. An empty result therefore comes from the
    // parameters.
    EXPECT_TRUE(IsEmpty(BoundsOf(c.dict, std::string(200, '\x7F'), c.type)));
  }
  // Type 5 reads no flag; it needs none.
  bounds = BoundsOf("/BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 255 0 255 0 1]",
                    std::string("\x05\x06\x00\x07\x08\x00", 6), 5);
  // Decode 0-255 with 8 bits keeps raw values as they are. The six bytes are two records of x, y
  // and colour: (5, 6) and (7, 8).
  EXPECT_EQ(bounds.left, 5);
  EXPECT_EQ(bounds.top, 8);
  // A patch with flag 1 reads 8 points: after one 12-point patch, a second
  // patch's 8 points set the right edge.
  kqtest::MeshBitPacker packer;
  packer.Put(0, 8);
  for (int i = 0; i < 12; ++i) packer.Put(10, 8), packer.Put(10, 8);
  for (int i = 0; i < 4; ++i) packer.Put(0, 8);
  packer.Put(1, 8);
  // Only the last of the eight points lies at 200, so a reader that took fewer would miss it, and
  // one that expected twelve would run out of data.
  for (int i = 0; i < 8; ++i) packer.Put(i == 7 ? 200 : 10, 8), packer.Put(10, 8);
  for (int i = 0; i < 2; ++i) packer.Put(0, 8);
  const std::string type6 = "/BitsPerCoordinate 8 /BitsPerComponent 8 /BitsPerFlag 8 "
                            "/Decode [0 255 0 255 0 1]";
  bounds = BoundsOf(type6, packer.bytes(), 6);
  EXPECT_EQ(bounds.right, 200);
  // One byte short of the second patch: only the first counts.
  bounds = BoundsOf(type6, packer.bytes().substr(0, packer.bytes().size() - 1), 6);
  // The second patch holds 1 + 16 + 2 = 19 bytes. With its last colour byte cut off it is dropped
  // whole, even though the point at 200 is still present.
  EXPECT_EQ(bounds.right, 10);
  // Without functions or a colour space, or without a matrix: empty.
  pdftest::ObjectPtr stream = pdftest::Parse(StreamText(type6, packer.bytes()));
  const Matrix identity;
  // The stream is the valid one from above, so each empty box here is caused by the null argument
  // alone.
  EXPECT_TRUE(IsEmpty(GetMeshBounds(stream->AsStream(), 6, &identity, nullptr, 0, nullptr)));
  EXPECT_TRUE(IsEmpty(GetMeshBounds(stream->AsStream(), 6, nullptr, nullptr, 0,
                                    ColorSpaceByName("DeviceGray"))));
}

}  // namespace
