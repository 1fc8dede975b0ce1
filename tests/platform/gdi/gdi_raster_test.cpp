// GDI drawing on memory device contexts, read back through GetDIBits:
// fills, lines, rounded rectangles, regions, the focus frame, the life of
// objects and device contexts, and alpha blending.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/gdi/drawing.h"
#include "platform/modules/module_table.h"
#include "platform/user/resources.h"
#include "tests/support/mutation.h"
#include "tests/support/seeded_machine.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs GDI calls on small in-memory bitmaps and checks the result pixel by pixel against colours
// worked out by hand. A Canvas owns a device context and its bitmap; a test draws through dc() and
// reads back through At(), often with probes just inside and just outside an edge. Pens, brushes
// and bitmaps are shared handles that have to be deselected before they are deleted, so the
// helpers put the old object back first. Blending is compared with a formula in plain arithmetic,
// and tests of error codes zero the last error beforehand so that a stale code cannot pass.
constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kInk = RGB(200, 30, 60);

// A memory device context over a bitmap of its own, filled with one colour.
class Canvas {
 public:
  // Drawing on a memory context lands in the bitmap selected into it, so the bitmap has to be
  // selected before the fill. The object it displaces is kept for the destructor.
  Canvas(int width, int height, COLORREF background) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    const HBRUSH brush = CreateSolidBrush(background);
    const RECT all = {0, 0, width, height};
    FillRect(dc_, &all, brush);
    // FillRect takes the brush as an argument and does not leave it selected, so it can be deleted
    // at once.
    DeleteObject(brush);
  }
  ~Canvas() {
    // Teardown runs in reverse: the old bitmap goes back first, because a bitmap still selected
    // into a context cannot be deleted.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

  // Copies the whole bitmap out on each call and picks one pixel from the copy. The coordinates
  // index the buffer directly, so they must lie inside the canvas.
  COLORREF At(int x, int y) const {
    // DIB rows are padded to a multiple of four bytes: at width 3, 9 bytes of colour become (9 +
    // 3) / 4 * 4 = 12.
    std::vector<uint8_t> rows(static_cast<size_t>((width_ * 3 + 3) / 4 * 4) * height_);
    BITMAPINFO info{};
    // The negative height asks for rows from the top down, so row y starts at stride * y with no
    // flipping.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetDIBits(dc_, bitmap_, 0, height_, rows.data(), &info, DIB_RGB_COLORS), height_);
    const uint8_t* pixel = rows.data() + static_cast<size_t>((width_ * 3 + 3) / 4 * 4) * y + 3 * x;
    // 24-bit DIB pixels are stored blue, green, red, hence the reversed indices.
    return RGB(pixel[2], pixel[1], pixel[0]);
  }

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

struct Probe {
  int x;
  int y;
  COLORREF expected;
};

struct RasterCase {
  const char* name;
  std::function<void(HDC)> draw;
  std::vector<Probe> probes;
};

// Draws one segment in kInk and leaves the context's pen as it was. The old pen is selected again
// before the deletion, since DeleteObject refuses a pen in use. The current position does stay
// changed.
void Line(HDC dc, int width, POINT from, POINT to) {
  const HPEN pen = CreatePen(PS_SOLID, width, kInk);
  const HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, from.x, from.y, nullptr);
  LineTo(dc, to.x, to.y);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Programs keep pens in globals: GDI serves them before main and takes
// them back during static destruction.
struct GlobalPen {
  HPEN pen = CreatePen(PS_INSIDEFRAME, 2, kInk);
  ~GlobalPen() { DeleteObject(pen); }
} global_pen;

// The pen belongs to global_pen, so the test deselects it but leaves the deletion to that object's
// destructor.
TEST(GdiRaster, PensMadeBeforeMainDraw) {
  ASSERT_NE(global_pen.pen, nullptr);
  Canvas canvas(8, 8, kFace);
  const HGDIOBJ old = SelectObject(canvas.dc(), global_pen.pen);
  MoveToEx(canvas.dc(), 4, 0, nullptr);
  LineTo(canvas.dc(), 4, 8);
  SelectObject(canvas.dc(), old);
  EXPECT_EQ(canvas.At(4, 4), kInk);
}

// Each case draws on a fresh 20 by 16 canvas and names the pixels that matter, so a failure
// reports the case and the coordinates. A pixel expected to be kFace shows that the drawing
// stopped where it should.
TEST(GdiRaster, PixelProbes) {
  const RasterCase cases[] = {
      {"FillRect is exact",
       [](HDC dc) {
         // Right and bottom are exclusive: the fill covers columns 3 to 6 and rows 4 to 8, so (6,
         // 8) is inked while (7, 8) and (6, 9) are not.
         const RECT rect = {3, 4, 7, 9};
         const HBRUSH brush = CreateSolidBrush(kInk);
         FillRect(dc, &rect, brush);
         DeleteObject(brush);
       },
       {{3, 4, kInk}, {6, 8, kInk}, {7, 8, kFace}, {6, 9, kFace}, {2, 4, kFace}, {3, 3, kFace}}},
      {"a system colour index + 1 is a brush",
       [](HDC dc) {
         const RECT rect = {0, 0, 2, 2};
         // The handle is a small integer in disguise, not a created object, so there is nothing to
         // delete.
         FillRect(dc, &rect, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
       },
       {{1, 1, RGB(255, 255, 255)}, {2, 2, kFace}}},
      {"an inside-frame RoundRect stays inside and leaves the corners",
       [](HDC dc) {
         const HPEN pen = CreatePen(PS_INSIDEFRAME, 3, kInk);
         const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
         const HGDIOBJ old_pen = SelectObject(dc, pen);
         const HGDIOBJ old_brush = SelectObject(dc, brush);
         // The box covers columns 2 to 17 and rows 2 to 13. With the 3-pixel pen kept inside,
         // columns 2 to 4 are border and column 5 is the first of the blue fill. The 8 by 8 corner
         // ellipse leaves (2, 2) and (17, 13) in the background colour.
         RoundRect(dc, 2, 2, 18, 14, 8, 8);
         SelectObject(dc, old_pen);
         SelectObject(dc, old_brush);
         DeleteObject(pen);
         DeleteObject(brush);
       },
       {{1, 8, kFace},
        {2, 8, kInk},
        {4, 8, kInk},
        {5, 8, RGB(0, 0, 255)},
        {17, 8, kInk},
        {18, 8, kFace},
        {10, 13, kInk},
        {10, 14, kFace},
        {2, 2, kFace},
        {17, 13, kFace}}},
      {"a line of width 1 leaves out its end point",
       [](HDC dc) {
         Line(dc, 1, {5, 2}, {5, 10});
       },
       {{5, 2, kInk}, {5, 9, kInk}, {5, 10, kFace}, {4, 5, kFace}, {6, 5, kFace}}},
      {"a line of width 3 covers three columns",
       [](HDC dc) {
         // The pen spreads one column to either side of x = 10. Unlike the thin line, this one
         // does ink its end point (10, 14), though nothing at row 15.
         Line(dc, 3, {10, 4}, {10, 14});
       },
       {{9, 8, kInk},
        {10, 8, kInk},
        {11, 8, kInk},
        {8, 8, kFace},
        {12, 8, kFace},
        {10, 14, kInk},
        {10, 15, kFace}}},
      {"a line of width 2 covers two rows",
       [](HDC dc) {
         // An even width cannot be centred: the extra row goes above, so y = 10 inks rows 9 and 10
         // but not 11.
         Line(dc, 2, {2, 10}, {12, 10});
       },
       {{6, 9, kInk}, {6, 10, kInk}, {6, 8, kFace}, {6, 11, kFace}, {12, 10, kFace}}},
      {"DrawFocusRect twice restores the pixels",
       [](HDC dc) {
         // The frame is drawn by inverting pixels, so a second identical call has to undo the
         // first.
         const RECT rect = {1, 1, 9, 9};
         DrawFocusRect(dc, &rect);
         DrawFocusRect(dc, &rect);
       },
       {{1, 1, kFace}, {2, 1, kFace}, {1, 2, kFace}, {8, 8, kFace}}},
      {"DrawFocusRect inverts every other pixel of its frame",
       [](HDC dc) {
         // Inverting 240 gives 255 - 240 = 15. The pattern starts at the corner (1, 1), skips (2,
         // 1) and inverts (3, 1); the interior is not touched.
         const RECT rect = {1, 1, 9, 9};
         DrawFocusRect(dc, &rect);
       },
       {{1, 1, RGB(15, 15, 15)}, {2, 1, kFace}, {3, 1, RGB(15, 15, 15)}, {4, 4, kFace}}},
  };
  for (const RasterCase& test : cases) {
    SCOPED_TRACE(test.name);
    Canvas canvas(20, 16, kFace);
    test.draw(canvas.dc());
    for (const Probe& probe : test.probes) {
      EXPECT_EQ(canvas.At(probe.x, probe.y), probe.expected) << probe.x << "," << probe.y;
    }
  }
}

// LineTo moves the position to the end point (3, 3), even though a line of width 1 leaves that
// pixel unpainted.
TEST(GdiRaster, CurrentPositionFollowsTheLines) {
  Canvas canvas(4, 4, kFace);
  POINT previous{};
  EXPECT_TRUE(MoveToEx(canvas.dc(), 1, 2, &previous));
  EXPECT_TRUE(LineTo(canvas.dc(), 3, 3));
  POINT now{};
  EXPECT_TRUE(GetCurrentPositionEx(canvas.dc(), &now));
  EXPECT_EQ(now.x, 3);
  EXPECT_EQ(now.y, 3);
}

TEST(GdiRaster, PensOfOtherStylesAreRefused) {
  SetLastError(0);
  EXPECT_EQ(CreatePen(2, 1, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A refused deletion must leave the brush usable, which the later SelectObject shows by handing
// back the same handle. Once it is deselected, the first deletion succeeds and a second one fails.
TEST(GdiRaster, SelectedObjectsCannotBeDeleted) {
  Canvas canvas(4, 4, kFace);
  const HBRUSH brush = CreateSolidBrush(kInk);
  const HGDIOBJ stock = SelectObject(canvas.dc(), brush);
  // SelectObject returns the object it replaces, which reveals the brush a new context starts
  // with.
  EXPECT_EQ(stock, GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(canvas.dc(), stock), brush);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush));  // gone
  // Deleting a stock object reports success but has no effect, so shared code may delete it
  // without checking.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_NE(GetStockObject(BLACK_PEN), nullptr);  // left alone
}

// Builds two saved levels and unwinds them. Level 1 holds text colour (1, 2, 3), position (1, 1)
// and the stock pen; level 2 holds (4, 5, 6), the new pen and transparent mode. SaveDC returns the
// number of the level just saved.
TEST(GdiRaster, SaveAndRestoreNest) {
  Canvas canvas(4, 4, kFace);
  const HDC dc = canvas.dc();
  const HPEN pen = CreatePen(PS_SOLID, 1, kInk);
  SetTextColor(dc, RGB(1, 2, 3));
  MoveToEx(dc, 1, 1, nullptr);
  EXPECT_EQ(SaveDC(dc), 1);
  SelectObject(dc, pen);
  SetTextColor(dc, RGB(4, 5, 6));
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 2, 2, nullptr);
  EXPECT_EQ(SaveDC(dc), 2);
  SetTextColor(dc, RGB(7, 8, 9));
  // A negative argument counts back from the latest save, so -1 returns to level 2 and drops it.
  EXPECT_TRUE(RestoreDC(dc, -1));
  // SetTextColor returns the previous colour. Passing the expected value again reads the state
  // without altering it.
  EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(4, 5, 6));
  EXPECT_FALSE(DeleteObject(pen));  // selected in the state restored
  // A positive argument names a level outright. Going to level 1 empties the stack, which is why
  // the loop at the end finds nothing to restore.
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(SetTextColor(dc, 0), RGB(1, 2, 3));
  EXPECT_EQ(SetBkMode(dc, OPAQUE), OPAQUE);
  POINT position{};
  GetCurrentPositionEx(dc, &position);
  EXPECT_EQ(position.x, 1);
  EXPECT_TRUE(DeleteObject(pen));  // the restored state holds the stock pen
  for (int never_saved : {1, -1, 0, 5}) {
    SetLastError(0);
    EXPECT_FALSE(RestoreDC(dc, never_saved)) << never_saved;
  }
}

// Zero and negative sizes are bad parameters, while sizes too large to hold count as lack of
// memory. 100000 squared is 10,000,000,000, beyond 32 bits. 23171 squared is 536,895,241, which
// fits, but four bytes for each pixel make 2,147,580,964, just over the signed 32-bit limit.
// Products must therefore not wrap round to a small size.
TEST(GdiRaster, BitmapSizesAreCheckedBeforeAllocation) {
  const struct {
    int width;
    int height;
    DWORD error;
  } cases[] = {{0, 10, ERROR_INVALID_PARAMETER},
               {10, -1, ERROR_INVALID_PARAMETER},
               {100000, 100000, ERROR_NOT_ENOUGH_MEMORY},
               {23171, 23171, ERROR_NOT_ENOUGH_MEMORY}};
  for (const auto& test : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, test.width, test.height), nullptr);
    EXPECT_EQ(GetLastError(), test.error) << test.width << "x" << test.height;
  }
}

// The first half passes a made-up device context to several calls; the second passes a made-up
// object to a real context. Both have to fail with the call's own failure value, not crash.
TEST(GdiRaster, BadHandlesAreRefused) {
  const HDC forged = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x7FFF0));
  const RECT rect = {0, 0, 1, 1};
  SetLastError(0);
  EXPECT_EQ(FillRect(forged, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(SaveDC(forged), 0);
  EXPECT_EQ(SelectObject(forged, GetStockObject(BLACK_PEN)), nullptr);
  Canvas canvas(2, 2, kFace);
  EXPECT_EQ(SelectObject(canvas.dc(), reinterpret_cast<HGDIOBJ>(forged)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Blends a source of one colour onto the canvas with `alpha`.
void BlendOnto(Canvas& canvas, COLORREF colour, BYTE alpha) {
  // The source lives only for this call, and both rectangles are 4 by 4, so the target canvas must
  // be at least that large.
  Canvas source(4, 4, colour);
  EXPECT_TRUE(
      ::AlphaBlend(canvas.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 4, 4, {AC_SRC_OVER, 0, alpha, 0}));
}

// The suite shares the function's name: calls above name the function with
// "::". A machine of its own lets the export be hidden.
class AlphaBlend : public SeededMachineTest {};

// A BMP file made by an independent producer.
std::string RedBmp() {
  const kqtest::TempDir folder;
  const std::string path = folder.Join("red.bmp");
  // A failed conversion yields an empty string, which the caller asserts against. The `convert`
  // program therefore has to be installed for the test to pass.
  if (std::system(("convert -size 3x2 xc:'rgb(250,10,20)' bmp3:'" + path + "'").c_str()) != 0) {
    return "";
  }
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(GdiRaster, BitmapsComeFromTheResourceTable) {
  const std::string bmp = RedBmp();
  ASSERT_FALSE(bmp.empty());
  // Registration stores nothing on the test's stack: the object is static, so the pointer stays
  // valid after the test returns.
  static kq::ProgramResources resources;
  // Entry 1 is a whole file. Entry 2 stops at byte 30, inside the 54 bytes of BMP headers, and
  // entry 3 has no bytes.
  resources.bitmaps = {{1, 3, 2, bmp}, {2, 3, 2, bmp.substr(0, 30)}, {3, 3, 2}};
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7A0000));
  kq::RegisterResources(instance, &resources);

  const HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(1));
  ASSERT_NE(bitmap, nullptr);
  BITMAP size{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof size, &size), static_cast<int>(sizeof size));
  EXPECT_EQ(size.bmWidth, 3);
  Canvas canvas(3, 2, kFace);
  const HDC source = CreateCompatibleDC(canvas.dc());
  const HGDIOBJ old = SelectObject(source, bitmap);
  // At alpha 255 the blend reproduces the source, so it serves here as a copy. The pixel checked
  // is the last of the last row, which would expose a wrong row order or stride.
  EXPECT_TRUE(::AlphaBlend(canvas.dc(), 0, 0, 3, 2, source, 0, 0, 3, 2, {AC_SRC_OVER, 0, 255, 0}));
  EXPECT_EQ(canvas.At(2, 1), RGB(250, 10, 20));
  SelectObject(source, old);
  DeleteDC(source);
  EXPECT_TRUE(DeleteObject(bitmap));

  const struct {
    int id;
    DWORD error;
  } refused[] = {{2, ERROR_INVALID_DATA}, {3, ERROR_INVALID_DATA}, {4, 1814}};
  for (const auto& test : refused) {
    SetLastError(0);
    EXPECT_EQ(LoadBitmapA(instance, MAKEINTRESOURCEA(test.id)), nullptr);
    EXPECT_EQ(GetLastError(), test.error) << test.id;
  }
  // Damaged resources load or fail cleanly.
  std::vector<kqtest::Mutant> mutants = kqtest::MakeMutants(bmp, 25, 200);
  int loaded_count = 0;
  for (const kqtest::Mutant& mutant : mutants) {
    // The registered object is changed in place, so the next load sees the new bytes without
    // registering again.
    resources.bitmaps = {{5, 3, 2, mutant.bytes}};
    const HBITMAP loaded = LoadBitmapA(instance, MAKEINTRESOURCEA(5));
    // A refused mutant is an accepted outcome; a bitmap that did load must be a real object that
    // can be deleted.
    if (loaded) {
      EXPECT_TRUE(DeleteObject(loaded)) << mutant.description;
      ++loaded_count;
    }
  }
  // Some mutants still load, so the deletion above is checked.
  EXPECT_GT(loaded_count, 0);
}

// Weights the two colours by alpha and rounds to the nearest integer. With source 250, destination
// 10 and alpha 90: (22500 + 1650) / 255 = 94.7, so 95. Alpha 0 gives the destination and 255 the
// source.
BYTE Formula(int source, int destination, int alpha) {
  return static_cast<BYTE>(std::lround((source * alpha + destination * (255 - alpha)) / 255.0));
}

TEST_F(AlphaBlend, ConstantAlphaFollowsTheFormula) {
  for (const int alpha : {0, 10, 90, 255}) {
    Canvas canvas(4, 4, RGB(10, 200, 240));
    BlendOnto(canvas, RGB(250, 0, 100), static_cast<BYTE>(alpha));
    EXPECT_EQ(canvas.At(2, 3),
              RGB(Formula(250, 10, alpha), Formula(0, 200, alpha), Formula(100, 240, alpha)))
        << alpha;
  }
}

// Blends the same picture onto one canvas ten times, so each step starts from the last result. The
// model keeps fractions while the canvas holds whole bytes, and the tolerance of 1 absorbs the
// rounding that builds up.
TEST_F(AlphaBlend, TenFadeStepsEndNearTheFormulaRepeated) {
  Canvas canvas(4, 4, kFace);
  const COLORREF picture = RGB(20, 90, 200);
  double expected[3] = {240, 240, 240};
  const int source[3] = {20, 90, 200};
  for (int alpha = 0; alpha <= 90; alpha += 10) {
    BlendOnto(canvas, picture, static_cast<BYTE>(alpha));
    for (int c = 0; c < 3; ++c)
      expected[c] = (source[c] * alpha + expected[c] * (255 - alpha)) / 255.0;
  }
  const COLORREF got = canvas.At(1, 1);
  EXPECT_NEAR(GetRValue(got), expected[0], 1.0);
  EXPECT_NEAR(GetGValue(got), expected[1], 1.0);
  EXPECT_NEAR(GetBValue(got), expected[2], 1.0);
  // By then the picture shows through at about 87%.
  EXPECT_NEAR((240.0 - GetRValue(got)) / (240.0 - 20.0), 0.87, 0.02);
}

// The target rectangle is valid throughout, so the refusal comes from the source or the blend: a
// rectangle reaching past column 3, a negative origin, zero width, per-pixel alpha, and an
// operation other than AC_SRC_OVER.
TEST_F(AlphaBlend, BadSourcesAndBlendsAreRefused) {
  Canvas canvas(4, 4, kFace);
  Canvas source(4, 4, kInk);
  const struct {
    int x, y, width, height;
    BLENDFUNCTION blend;
  } cases[] = {{1, 0, 4, 4, {AC_SRC_OVER, 0, 10, 0}},
               {0, -1, 2, 2, {AC_SRC_OVER, 0, 10, 0}},
               {0, 0, 0, 4, {AC_SRC_OVER, 0, 10, 0}},
               {0, 0, 4, 4, {AC_SRC_OVER, 0, 10, AC_SRC_ALPHA}},
               {0, 0, 4, 4, {1, 0, 10, 0}}};
  for (const auto& test : cases) {
    SetLastError(0);
    EXPECT_FALSE(::AlphaBlend(canvas.dc(), 0, 0, 4, 4, source.dc(), test.x, test.y, test.width,
                              test.height, test.blend));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // A refused call must not have drawn first.
  EXPECT_EQ(canvas.At(0, 0), kFace);
}

TEST_F(AlphaBlend, ExportedAndHidden) {
  using AlphaBlendFunction =
      BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
  const HMODULE library = LoadLibraryA("Msimg32.dll");
  ASSERT_NE(library, nullptr);
  // The function is fetched by name and called through the pointer, as a program that links to it
  // at run time would do.
  const auto blend = kq::ExportAs<AlphaBlendFunction>(GetProcAddress(library, "AlphaBlend"));
  ASSERT_NE(blend, nullptr);
  Canvas canvas(4, 4, RGB(0, 0, 0));
  Canvas source(4, 4, RGB(255, 255, 255));
  EXPECT_TRUE(blend(canvas.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 4, 4, {AC_SRC_OVER, 0, 128, 0}));
  // White over black at alpha 128 gives 255 * 128 / 255 = 128 in each channel.
  EXPECT_EQ(canvas.At(3, 3), RGB(128, 128, 128));
  FreeLibrary(library);
  // Hiding one export leaves the module loadable: LoadLibraryA still succeeds, here with another
  // case and no extension, and the lookup alone returns null.
  Seed({"hidden-modules=msimg32.dll!AlphaBlend"});
  const HMODULE hidden = LoadLibraryA("MSIMG32");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(GetProcAddress(hidden, "AlphaBlend"), nullptr);
  FreeLibrary(hidden);
}

}  // namespace
