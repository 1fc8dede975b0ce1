// Generated pages written to files and read by the independent tools.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "pdf/page/color_space.h"
#include "pdf/page/image_object.h"
#include "pdf/page/pdf_image.h"
#include "pdf/page/text_object.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/pdf/page/content_test_support.h"
#include "tests/pdf/page/image_test_support.h"
#include "tests/pdf/page/oracle_support.h"
#include "tests/support/fake_font.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;
using pagetest::GeneratedPage;

// The components go in as given: the last test sends NaN and infinity through here.
void SetFill(PdfPageObject* object, float r, float g, float b) {
  const float rgb[] = {r, g, b};
  object->states.color_state.SetFillColor(ColorSpaceByName("DeviceRGB"), rgb, 3);
}

ClipPathRef RectClip(float left, float bottom, float right, float top) {
  ClipPathRef clip;
  clip.AppendPath(pagetest::RectPath(left, bottom, right, top), kClipNonZero, false);
  return clip;
}

PdfTextObject* AddText(GeneratedPage& page, PdfFont* font, const char* string, float x, float y) {
  auto* text = page.Add(new PdfTextObject());
  PdfTextState* state = text->states.text_state.GetModify();
  state->font = font;
  state->font_size = 10;
  const ByteString strings[] = {ByteString(string)};
  text->SetSegments(strings, nullptr, 1);
  text->SetPosition(x, y);
  return text;
}

// The page written into the folder, checked by qpdf, with its content's
// save levels balanced.
std::string WriteAndCheck(GeneratedPage& page, const std::string& content,
                          const kqtest::TempDir& folder) {
  // This check does not stop the function: with unbalanced levels the file is still written and
  // given to qpdf.
  EXPECT_TRUE(pagetest::SaveLevelsBalance(content)) << content;
  // Callers that ignore the path pass a temporary folder, which lives until the whole call ends;
  // the test that renders the file afterwards keeps its folder in a variable.
  const std::string path = folder.Join("page.pdf");
  pagetest::WriteDocument(page.document(), path);
  writertest::ExpectQpdfAcceptsAsIs(path);
  return path;
}

// In the order the objects are added, the clip goes none, A, A again, none, B, none. PDF clips
// only shrink and are undone by restoring a saved state, so this order makes the generator save
// and restore between objects, which the balance check then counts.
TEST(ContentGenOracle, PagesOfEveryKindPassTheCheck) {
  GeneratedPage page(200, 200);
  kqtest::FakeFont font;
  font.SetFontDict(page.document(),
                   page.AddIndirect("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
                       ->AsDictionary());
  SetFill(page.AddRect(10, 10, 50, 50), 1, 0, 0);
  PdfPathObject* clipped = page.AddRect(0, 0, 200, 100);
  clipped->states.clip_path = RectClip(20, 20, 120, 120);
  SetFill(clipped, 0, 0, 1);
  AddText(page, &font, "Hello (world)", 30, 150)->states.clip_path = clipped->states.clip_path;
  AddText(page, &font, "again", 30, 130)->content_marks.AddMark("Span", nullptr, false);
  auto* image = new PdfImage(page.document());
  auto bitmap = pagetest::MakeBitmap(4, 4, kFormat32, [](int x, int y) { return 0x80FF8040u; });
  ASSERT_TRUE(image->SetBitmap(bitmap.get(), true));
  pagetest::PlaceImage(page.page(), image, 40, 40, 150, 150)->states.clip_path =
      RectClip(140, 140, 180, 180);
  // Constant alpha has no operator of its own in PDF: the page needs an ExtGState resource for it.
  page.AddRect(0, 0, 5, 5)->states.general_state.GetModify()->fill_alpha = 0.5f;
  const std::string content = page.Generate();
  WriteAndCheck(page, content, kqtest::TempDir());
}

TEST(ContentGenOracle, FilledAndClippedRectanglesRenderOnTheirPixels) {
  GeneratedPage page(40, 30);
  SetFill(page.AddRect(5, 5, 15, 15), 1, 0, 0);
  // The clip cuts this rectangle from x 10 to 40 down to 20 to 30 and leaves y at 10 to 20.
  // Without it the blue would also cover the red square's corner, from 10 to 15 both ways.
  PdfPathObject* clipped = page.AddRect(10, 10, 40, 20);
  SetFill(clipped, 0, 0, 1);
  clipped->states.clip_path = RectClip(20, 0, 30, 30);
  kqtest::TempDir folder;
  const std::string path = WriteAndCheck(page, page.Generate(), folder);
  // 72 dpi maps one unit to one pixel, and the edges lie on whole units, so exact colours can be
  // expected.
  const pagetest::Rendered rendered = pagetest::Render(path, 72);
  ASSERT_EQ(rendered.width, 40);
  ASSERT_EQ(rendered.height, 30);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Device rows run down from the top; the rectangles' y runs up.
      const int user_y = 29 - y;
      // Pixel x covers x to x + 1, so the edges 5 and 15 fill pixels 5 to 14; hence the half-open
      // tests.
      const bool red = x >= 5 && x < 15 && user_y >= 5 && user_y < 15;
      const bool blue = x >= 20 && x < 30 && user_y >= 10 && user_y < 20;
      // The s suffix keeps the zero bytes; a string made from the plain literal would end at the
      // first one.
      const std::string want = red ? "\xFF\0\0"s : blue ? "\0\0\xFF"s : "\xFF\xFF\xFF"s;
      ASSERT_EQ(std::string(rendered.Pixel(x, y), 3), want) << x << "," << y;
    }
  }
}

// Random objects with hostile numbers, singular matrices, missing fonts and
// deep marks: generation ends and qpdf accepts the page.
TEST(ContentGenOracle, HostileObjectsStillGiveACheckedPage) {
  const float numbers[] = {0, 1, -3.5f, 1e38f, -1e38f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 1e-20f, 612};
  // The engine's sequence is fixed by the C++ standard, so the traced seed rebuilds a failing page
  // in the same build. The order in which arguments are evaluated is up to the compiler, so
  // another one may place the numbers differently.
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto number = [&] { return numbers[random() % (sizeof(numbers) / sizeof(numbers[0]))]; };
    GeneratedPage page(100, 100);
    kqtest::FakeFont font;
    font.SetFontDict(page.document(),
                     page.AddIndirect("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
                         ->AsDictionary());
    auto bitmap = pagetest::MakeBitmap(2, 2, kFormat24, [](int x, int y) { return 0x123456u; });
    for (int i = 0; i < 60; ++i) {
      PdfPageObject* object = nullptr;
      // Each branch sets object, with default taking the remaining value 2, so it is not null in
      // the steps after the switch.
      switch (random() % 3) {
        case 0: {
          PdfPathObject* path = page.AddRect(number(), number(), number(), number());
          path->matrix = Matrix(number(), number(), number(), number(), number(), number());
          path->stroke = random() % 2;
          path->states.graph_state.GetModify()->line_width = number();
          object = path;
          break;
        }
        case 1: {
          PdfTextObject* text = AddText(page, &font, "abc", number(), number());
          PdfTextState* state = text->states.text_state.GetModify();
          // About one text in three loses its font, after AddText has already set its string.
          if (random() % 3 == 0) state->font = nullptr;
          state->font_size = number();
          state->matrix[random() % 4] = number();
          object = text;
          break;
        }
        default: {
          auto* image = new PdfImage(page.document());
          EXPECT_TRUE(image->SetBitmap(bitmap.get(), random() % 2));
          object = pagetest::PlaceImage(page.page(), image, number(), number(), number(),
                                        number());
          break;
        }
      }
      if (random() % 4 == 0) {
        object->states.clip_path = RectClip(number(), number(), number(), number());
      }
      // Puts 0 to 39 marks of the same name on one object, so nesting depth varies from object to
      // object.
      for (uint32_t depth = random() % 40; depth > 0; --depth) {
        object->content_marks.AddMark("Deep", nullptr, false);
      }
      SetFill(object, number(), number(), number());
    }
    const std::string content = page.Generate();
    WriteAndCheck(page, content, kqtest::TempDir());
  }
}

}  // namespace
