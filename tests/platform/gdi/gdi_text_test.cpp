// Text drawn with FreeType through the selected font: an installed face for
// every request, extents, underlines, the embossed disabled look,
// and requests at the edges.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/font_data.h"
#include "platform/gdi/fonts.h"

namespace {

// Draws text into small bitmaps and judges it by properties that hold whatever face is installed:
// extents that grow, rows that gain ink, colours that appear or stay away. A Canvas supplies the
// context and pixels, and a SelectedFont keeps a font in that context for a scope. The font object
// must be declared after its canvas, so that it is destroyed first and can still deselect itself.
// Face names are checked against the system's own `fc-match`.
constexpr COLORREF kFace = RGB(240, 240, 240);

// A memory device context over a bitmap of its own, filled with the face
// colour; pixels read back through GetDIBits.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    const RECT all = {0, 0, width, height};
    // The background comes from the system colour table, so comparisons with kFace rely on
    // COLOR_BTNFACE being (240, 240, 240).
    FillRect(dc_, &all, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  }
  ~Canvas() {
    // The bitmap has to leave the context before it can be deleted, and the context goes last.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }

  // Returns the pixels row by row from the top, so (x, y) is at y * width + x. The row padding of
  // the DIB is dropped on the way.
  std::vector<COLORREF> Pixels() const {
    // Rows are padded to four bytes: 30 pixels take 90 bytes and occupy (90 + 3) / 4 * 4 = 92.
    const size_t stride = static_cast<size_t>((width_ * 3 + 3) / 4 * 4);
    std::vector<uint8_t> rows(stride * height_);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    GetDIBits(dc_, bitmap_, 0, height_, rows.data(), &info, DIB_RGB_COLORS);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const uint8_t* pixel = rows.data() + stride * y + 3 * x;
        pixels.push_back(RGB(pixel[2], pixel[1], pixel[0]));
      }
    }
    return pixels;
  }
  // Reads the whole bitmap for one pixel; code that scans many pixels should call Pixels() once
  // instead.
  COLORREF At(int x, int y) const { return Pixels()[static_cast<size_t>(y) * width_ + x]; }
  int width() const { return width_; }

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// A font selected into a device context for the scope.
class SelectedFont {
 public:
  // Takes over the font: the destructor deletes it, so a caller passes a freshly made handle and
  // does not keep it. Selection happens while old_ is initialised.
  SelectedFont(HDC dc, HFONT font) : dc_(dc), font_(font), old_(SelectObject(dc, font)) {}
  ~SelectedFont() {
    // Deselecting comes first, because DeleteObject refuses a font that is in use.
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

// A negative height sets the size of the characters and a positive one that of the whole cell; the
// other measures are left to the font mapper.
HFONT Font(int height, const char* face = "Arial", DWORD underline = 0) {
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, underline, 0, 0, 0, 0, 0, 0, face);
}

TEST(GdiFonts, EveryRequestDrawsWithAnInstalledFace) {
  Canvas canvas(4, 4);
  // No name, a set without an installed face, a name nobody has: a face
  // all the same, which measures text.
  for (const auto& request : std::vector<std::pair<std::string, int>>{
           {"", 0}, {"", 134}, {"", 222}, {"No Such Face Anywhere", 0}, {"Arial", 177}}) {
    SCOPED_TRACE(request.first + " " + std::to_string(request.second));
    SelectedFont font(canvas.dc(), CreateFontA(-12, 0, 0, 0, FW_BOLD, TRUE, 0, 0, request.second,
                                               0, 0, 0, 0, request.first.c_str()));
    char face[LF_FACESIZE] = {};
    // GetTextFaceA returns the length copied, so a value above zero means that a named face was
    // really chosen.
    EXPECT_GT(GetTextFaceA(canvas.dc(), sizeof face, face), 0);
    SIZE extent{};
    EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc(), "Ag", 2, &extent));
    EXPECT_GT(extent.cx, 0);
  }
}

// The family `fc-match` names for the pattern, run as an independent oracle.
std::string FcMatchFamily(const std::string& pattern) {
  // The pattern goes into a shell command between single quotes, so it must not contain one
  // itself.
  const std::string command = "fc-match -f '%{family[0]}' '" + pattern + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // Failure and no output both end as an empty string, which the caller treats as a missing oracle
  // and not as a family name.
  if (!pipe) return "";
  char family[256] = {};
  // Reads at most 255 bytes; the string is then built from the count, not from a terminator.
  const size_t read = fread(family, 1, sizeof family - 1, pipe);
  pclose(pipe);
  return std::string(family, read);
}

TEST(GdiFonts, FacesAreFoundAsFontconfigFindsThem) {
  Canvas canvas(4, 4);
  // A Windows family takes its metric-compatible face; no name, the default sans face.
  for (const auto& [name, pattern] : std::vector<std::pair<std::string, std::string>>{
           {"Arial", "Arial"}, {"", "sans-serif"}}) {
    SCOPED_TRACE(name);
    const std::string oracle = FcMatchFamily(pattern);
    ASSERT_FALSE(oracle.empty());
    SelectedFont font(canvas.dc(), Font(-12, name.c_str()));
    char face[LF_FACESIZE] = {};
    GetTextFaceA(canvas.dc(), sizeof face, face);
    EXPECT_EQ(face, oracle);
  }
}

// The blocks end each font's scope before the next is selected. Width must grow with both length
// and size, while height depends on the font alone, so the two strings at -12 are equally tall.
TEST(GdiText, ExtentsGrowWithLengthAndHeight) {
  Canvas canvas(4, 4);
  SIZE small_short{}, small_long{}, large_long{};
  {
    SelectedFont font(canvas.dc(), Font(-12));
    GetTextExtentPoint32A(canvas.dc(), "Next", 4, &small_short);
    GetTextExtentPoint32A(canvas.dc(), "Next step", 9, &small_long);
  }
  {
    SelectedFont font(canvas.dc(), Font(-24));
    GetTextExtentPoint32A(canvas.dc(), "Next step", 9, &large_long);
  }
  EXPECT_GT(small_short.cx, 0);
  EXPECT_GT(small_long.cx, small_short.cx);
  EXPECT_GT(large_long.cx, small_long.cx);
  EXPECT_GT(large_long.cy, small_long.cy);
  EXPECT_EQ(small_short.cy, small_long.cy);
}

TEST(GdiText, PositiveHeightsAreCellsAndNegativeOnesCharacters) {
  Canvas canvas(4, 4);
  TEXTMETRICA cell{}, character{};
  {
    SelectedFont font(canvas.dc(), Font(20));
    GetTextMetricsA(canvas.dc(), &cell);
  }
  {
    SelectedFont font(canvas.dc(), Font(-20));
    GetTextMetricsA(canvas.dc(), &character);
  }
  // One pixel of slack allows for rounding when the cell is scaled to the requested height.
  EXPECT_NEAR(cell.tmHeight, 20, 1);
  EXPECT_GT(character.tmHeight, cell.tmHeight);  // the cell holds the leading too
}

// Rows of the canvas holding any pixel of `colour`.
std::vector<bool> RowsWith(const Canvas& canvas, COLORREF colour) {
  // Only exact matches count, so pixels blended with the background at a glyph's edge do not mark
  // a row.
  const std::vector<COLORREF> pixels = canvas.Pixels();
  std::vector<bool> rows(pixels.size() / canvas.width());
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] == colour) rows[i / canvas.width()] = true;
  }
  return rows;
}

TEST(GdiText, UnderlinedFontsDrawTheirUnderline) {
  // "o" reaches neither above its x-height nor below the baseline: any ink
  // below it is the underline.
  Canvas plain(40, 30), underlined(40, 30);
  // The two canvases get the same text, place and colour. The comparison with &underlined becomes
  // 0 or 1 and serves as the underline argument, the sole difference between them.
  for (Canvas* canvas : {&plain, &underlined}) {
    SelectedFont font(canvas->dc(), Font(-20, "Arial", canvas == &underlined));
    SetBkMode(canvas->dc(), TRANSPARENT);
    SetTextColor(canvas->dc(), RGB(0, 0, 200));
    ExtTextOutA(canvas->dc(), 2, 0, 0, nullptr, "oo", 2, nullptr);
  }
  const std::vector<bool> plain_rows = RowsWith(plain, RGB(0, 0, 200));
  const std::vector<bool> underlined_rows = RowsWith(underlined, RGB(0, 0, 200));
  int extra = 0;
  // Counts the rows inked in the underlined version and blank in the plain one.
  for (size_t y = 0; y < plain_rows.size(); ++y) extra += underlined_rows[y] && !plain_rows[y];
  EXPECT_GE(extra, 1);
  // The underline runs under both letters: full-colour pixels across.
  int last_ink = 0;
  // The loop keeps overwriting last_ink, so it ends at the lowest inked row, which belongs to the
  // underline.
  for (size_t y = 0; y < underlined_rows.size(); ++y) {
    if (underlined_rows[y]) last_ink = static_cast<int>(y);
  }
  // The text starts at x = 2, so these two columns test a stretch of the line well apart.
  EXPECT_EQ(underlined.At(4, last_ink), RGB(0, 0, 200));
  EXPECT_EQ(underlined.At(20, last_ink), RGB(0, 0, 200));
}

// The ampersand is consumed as a marker, so both canvases show "oo" and a difference in the inked
// rows comes from the underline. The plain text is drawn with DT_NOPREFIX. A length of -1 means
// that the string ends at its terminator.
TEST(GdiText, PrefixTextUnderlinesTheMarkedLetterOnly) {
  Canvas marked(60, 30), plain(60, 30);
  for (Canvas* canvas : {&marked, &plain}) {
    SelectedFont font(canvas->dc(), Font(-20));
    RECT rect = {0, 0, 60, 30};
    DrawTextA(canvas->dc(), canvas == &marked ? "&oo" : "oo", -1, &rect,
              DT_SINGLELINE | (canvas == &marked ? 0 : DT_NOPREFIX));
  }
  const std::vector<bool> marked_rows = RowsWith(marked, RGB(0, 0, 0));
  const std::vector<bool> plain_rows = RowsWith(plain, RGB(0, 0, 0));
  EXPECT_NE(marked_rows, plain_rows);
}

// Counts exact colours over the whole canvas. Both the highlight and the shadow must appear, and
// black, the ordinary text colour, must not. The second call shows that an unsupported type is
// refused with an error instead of drawing nothing in silence.
TEST(GdiText, DisabledStateTextIsEmbossedInTwoColours) {
  Canvas canvas(80, 30);
  SelectedFont font(canvas.dc(), Font(-22));
  const char text[] = "&Next";
  EXPECT_TRUE(DrawStateA(canvas.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 2, 2,
                         0, 0, DST_PREFIXTEXT | DSS_DISABLED));
  int highlight = 0, shadow = 0, other_ink = 0;
  for (COLORREF pixel : canvas.Pixels()) {
    highlight += pixel == GetSysColor(COLOR_BTNHIGHLIGHT);
    shadow += pixel == GetSysColor(COLOR_BTNSHADOW);
    other_ink += pixel == RGB(0, 0, 0);
  }
  EXPECT_GT(highlight, 0);
  EXPECT_GT(shadow, 0);
  EXPECT_EQ(other_ink, 0);
  SetLastError(0);
  EXPECT_FALSE(DrawStateA(canvas.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, 0, 0,
                          0, 0, 1 /* DST_TEXT */));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Heights of zero, one and ten thousand in both directions have to be served by a usable font; -13
// is the entry paired with an empty face name.
TEST(GdiText, RequestsAtTheEdgesDrawWithoutFailing) {
  for (const int height : {0, 10000, -10000, -1, 1, -13}) {
    Canvas canvas(30, 30);
    SelectedFont font(canvas.dc(), Font(height, height == -13 ? "" : "Arial"));
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc(), "Ag", 2, &size)) << height;
    EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc(), "", 0, &size)) << height;
    // The variable still holds the extent of "Ag" from the call before, so zero proves that the
    // empty string's width was written.
    EXPECT_EQ(size.cx, 0);
    // The last byte, 0xC3, begins a two-byte sequence in UTF-8 and has no second byte here. Text
    // cut in mid-character must still draw.
    EXPECT_TRUE(ExtTextOutA(canvas.dc(), 0, 0, 0, nullptr, "Ag\xC3", 3, nullptr)) << height;
    EXPECT_TRUE(ExtTextOutA(canvas.dc(), 0, 0, 0, nullptr, "", 0, nullptr)) << height;
  }
}

TEST(GdiText, OpaqueRectangleIsFilledEvenForNoText) {
  Canvas canvas(10, 10);
  SetBkColor(canvas.dc(), RGB(10, 20, 30));
  // Columns 2 to 5 and rows 3 to 6 are filled, so (5, 6) is the last pixel inside and (6, 6) the
  // first outside.
  const RECT rect = {2, 3, 6, 7};
  EXPECT_TRUE(ExtTextOutA(canvas.dc(), 2, 3, ETO_OPAQUE, &rect, "", 0, nullptr));
  EXPECT_EQ(canvas.At(2, 3), RGB(10, 20, 30));
  EXPECT_EQ(canvas.At(5, 6), RGB(10, 20, 30));
  EXPECT_EQ(canvas.At(6, 6), kFace);
  // Asking for an opaque background without a rectangle to fill is a failure, even with no text.
  EXPECT_FALSE(ExtTextOutA(canvas.dc(), 0, 0, ETO_OPAQUE, nullptr, "", 0, nullptr));
}

}  // namespace
