// Text: glyphs drawn with the selected font's coverage in the text colour,
// the background of OPAQUE mode, underlines, and the layouts of DrawTextA
// and DrawStateA.
#include <cstring>
#include <vector>

#include "platform/gdi/drawing_session.h"
#include "platform/gdi/font_enumeration.h"
#include "platform/gdi/gdi_font.h"

namespace kq {
namespace {

// A line of text and which of its characters the "&" prefix underlines.
struct TextLine {
  // Both members have the same length, one mark per character; DrawLine indexes them together.
  std::u32string chars;
  std::vector<bool> marked;
};

// Removes the prefixes while marking what follows them. "A&&B &C&" becomes "A&B C&" with C marked:
// a doubled "&" is a plain one, and a last "&" with nothing after it stays.
TextLine Line(const std::u32string& text, bool prefixes) {
  TextLine line;
  for (size_t i = 0; i < text.size(); ++i) {
    bool marked = false;
    if (prefixes && text[i] == U'&' && i + 1 < text.size()) {
      ++i;
      marked = text[i] != U'&';
    }
    line.chars.push_back(text[i]);
    line.marked.push_back(marked);
  }
  return line;
}

// The cast is unchecked: the context's font slot must hold a GdiFont.
GdiFont& FontOf(const Drawing& drawing) {
  return static_cast<GdiFont&>(*drawing.context->state.font.object);
}

// `widths`, when given, needs an entry for each decoded character. Without it each Advance loads a
// glyph, so a slot got from Render does not survive this call.
int Width(GdiFont& font, const std::u32string& chars, const INT* widths = nullptr) {
  int width = 0;
  for (size_t i = 0; i < chars.size(); ++i) width += widths ? widths[i] : font.Advance(chars[i]);
  return width;
}

void DrawGlyph(PixelTarget& target, FT_GlyphSlot glyph, int pen_x, int baseline, uint32_t pixel) {
  const FT_Bitmap& bitmap = glyph->bitmap;
  const int pitch = bitmap.pitch;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // The top row is drawn first. With a negative pitch the bottom row comes first in memory, so
    // row 0 of 10 lies 9 * -pitch bytes in.
    const unsigned char* coverage =
        bitmap.buffer + (pitch >= 0 ? row * pitch : (bitmap.rows - 1 - row) * -pitch);
    // bitmap_top counts upwards from the baseline: with a baseline of 20 and a top of 9, the first
    // row lands on y 11.
    const int y = baseline - glyph->bitmap_top + static_cast<int>(row);
    for (unsigned column = 0; column < bitmap.width; ++column) {
      if (coverage[column]) {
        target.Mix(pen_x + glyph->bitmap_left + static_cast<int>(column), y, pixel,
                   coverage[column]);
      }
    }
  }
}

// Draws one line with its top left at (x, y); `widths` may replace the
// font's advances.
void DrawLine(Drawing& drawing, int x, int y, const TextLine& line, COLORREF colour, bool opaque,
              const INT* widths = nullptr) {
  GdiFont& font = FontOf(drawing);
  if (!drawing.has_target || !font.Ready()) return;
  if (opaque) {
    // The whole background goes down before any glyph. Filled character by character, it would cut
    // off parts of a glyph that reach past its advance.
    drawing.Fill({x, y, x + Width(font, line.chars, widths), y + font.height()},
                 PixelOf(drawing.context->state.background_color));
  }
  const uint32_t pixel = PixelOf(colour);
  const int baseline = y + font.ascent();
  int pen_x = x;
  for (size_t i = 0; i < line.chars.size(); ++i) {
    // Taken before Render, because Advance loads into the same slot and would replace the rendered
    // bitmap. A character that cannot be rendered still moves the pen.
    const int advance = widths ? widths[i] : font.Advance(line.chars[i]);
    if (FT_GlyphSlot glyph = font.Render(line.chars[i])) {
      DrawGlyph(drawing.target, glyph, pen_x, baseline, pixel);
    }
    if (font.underlined() || line.marked[i]) {
      const int top = baseline + font.underline_offset();
      // Spans the full advance, so the underlines of neighbouring characters join up.
      drawing.Fill({pen_x, top, pen_x + advance, top + font.underline_thickness()}, pixel);
    }
    pen_x += advance;
  }
}

// Narrows the target's clip to `rect`, in the device context's coordinates.
void ClipTo(PixelTarget& target, const RECT& rect) {
  // The origin turns the rectangle into surface coordinates: with an origin of 100, 10 to 50
  // becomes 110 to 150. Edges can move inwards but not out, so an earlier clip still holds.
  target.clip = {std::max<LONG>(target.clip.left, rect.left + target.origin.x),
                 std::max<LONG>(target.clip.top, rect.top + target.origin.y),
                 std::min<LONG>(target.clip.right, rect.right + target.origin.x),
                 std::min<LONG>(target.clip.bottom, rect.bottom + target.origin.y)};
}

// The lines of DrawTextA: one, or the text's own lines with words broken
// to `width` when asked.
std::vector<TextLine> Layout(GdiFont& font, const std::u32string& text, UINT format, int width) {
  const bool prefixes = !(format & DT_NOPREFIX);
  std::vector<TextLine> lines;
  std::u32string paragraph;
  auto end_paragraph = [&] {
    if (!(format & DT_WORDBREAK)) {
      lines.push_back(Line(paragraph, prefixes));
      paragraph.clear();
      return;
    }
    // Keeps the raw text, "&" included, and lets Line strip the prefixes once, when the line is
    // finished. Stripping earlier would lose the marks.
    std::u32string current;
    size_t start = 0;
    // An empty paragraph still goes round once and yields an empty line, so blank lines keep their
    // height.
    while (start <= paragraph.size()) {
      size_t end = paragraph.find(U' ', start);
      if (end == std::u32string::npos) end = paragraph.size();
      const std::u32string word = paragraph.substr(start, end - start);
      const std::u32string joined = current.empty() ? word : current + U' ' + word;
      // Measured without the prefixes, which take no room. For a width of 50, a line of 30, a
      // space of 5 and a word of 25 make 60, so the word starts a new line. A word too wide by
      // itself is left whole on its own line.
      if (!current.empty() && Width(font, Line(joined, prefixes).chars) > width) {
        lines.push_back(Line(current, prefixes));
        current = word;
      } else {
        current = joined;
      }
      start = end + 1;
    }
    lines.push_back(Line(current, prefixes));
    paragraph.clear();
  };
  for (char32_t character : text) {
    // Dropped, so that a CR LF pair makes one line break.
    if (character == U'\r') continue;
    if (character == U'\n' && !(format & DT_SINGLELINE)) {
      end_paragraph();
    } else {
      paragraph.push_back(character == U'\n' ? U' ' : character);
    }
  }
  // Ends the last line, which has no newline after it. Empty text therefore gives one empty line,
  // and "a\n" gives two.
  end_paragraph();
  return lines;
}

size_t TextSize(LPCSTR text, int count) {
  return count < 0 ? std::strlen(text) : static_cast<size_t>(count);
}

}  // namespace
}  // namespace kq

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* widths) {
  kq::Drawing drawing;
  if (!drawing.Open(dc)) return FALSE;
  if ((count > 0 && !text) || ((options & (ETO_OPAQUE | ETO_CLIPPED)) && !rect)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!drawing.has_target) return TRUE;
  if (options & ETO_OPAQUE) {
    drawing.Fill(*rect, kq::PixelOf(drawing.context->state.background_color));
  }
  if (options & ETO_CLIPPED) kq::ClipTo(drawing.target, *rect);
  const kq::TextLine line = kq::Line(kq::DecodeText(text, count), false);
  // The array would be indexed by character: "é" is 2 bytes but 1 character, so the entries after
  // it would be misplaced. The font's own advances serve instead.
  if (widths && line.chars.size() != count) widths = nullptr;  // not one byte per character
  const kq::DeviceState& state = drawing.context->state;
  kq::DrawLine(drawing, x, y, line, state.text_color, state.background_mode == OPAQUE, widths);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  kq::Drawing drawing;
  if (!drawing.Open(dc)) return FALSE;
  if (!size || count < 0 || (count > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kq::GdiFont& font = kq::FontOf(drawing);
  const std::u32string chars = kq::DecodeText(text, static_cast<size_t>(count));
  // Ready must run before height() is read. If it fails, the width is 0 and the height stays 0 as
  // well.
  size->cx = font.Ready() ? kq::Width(font, chars) : 0;
  size->cy = font.height();
  return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  kq::Drawing drawing;
  if (!drawing.Open(dc)) return FALSE;
  if (!metrics) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kq::GdiFont& font = kq::FontOf(drawing);
  // The result is not needed: without a usable face the sizes stay 0 and the call still succeeds.
  font.Ready();
  *metrics = TEXTMETRICA{};
  metrics->tmHeight = font.height();
  metrics->tmAscent = font.ascent();
  metrics->tmDescent = font.descent();
  metrics->tmAveCharWidth = font.Advance(U'x');
  metrics->tmMaxCharWidth = font.Advance(U'W');
  metrics->tmWeight = font.request.lfWeight ? font.request.lfWeight : FW_NORMAL;
  if (const kq::SystemFace* face = font.face()) {
    metrics->tmWeight = face->weight();
    metrics->tmItalic = face->italic() ? 1 : 0;
    const BYTE asked = font.request.lfCharSet;
    // front() requires the face to list at least one charset.
    metrics->tmCharSet = face->HasCharset(asked) ? asked : face->charsets().front();
    metrics->tmPitchAndFamily = kq::TextMetricPitchAndFamily(*face);
  }
  return TRUE;
}

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  kq::Drawing drawing;
  if (!drawing.Open(dc)) return 0;
  // A count of 0 may come with null text; the layout call below then does not measure it.
  if (!rect || (count != 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  kq::GdiFont& font = kq::FontOf(drawing);
  if (!font.Ready()) return 0;
  const std::vector<kq::TextLine> lines =
      kq::Layout(font, kq::DecodeText(text, count ? kq::TextSize(text, count) : 0), format,
                 rect->right - rect->left);
  const int height = font.height() * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const kq::TextLine& line : lines) widest = std::max(widest, kq::Width(font, line.chars));
    // The incoming right edge has already served as the wrapping width, so a caller using
    // DT_WORDBREAK must set it even when just measuring. Left and top stay as given.
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  if (!drawing.has_target) return height;
  kq::ClipTo(drawing.target, *rect);
  int y = rect->top;
  // Applies to a single line only: between 0 and 30, a 16-pixel line starts at (0 + 30 - 16) / 2 =
  // 7.
  if ((format & DT_VCENTER) && (format & DT_SINGLELINE)) {
    y = (rect->top + rect->bottom - font.height()) / 2;
  }
  const kq::DeviceState& state = drawing.context->state;
  for (const kq::TextLine& line : lines) {
    const int width = kq::Width(font, line.chars);
    const int x = (format & DT_CENTER)  ? (rect->left + rect->right - width) / 2
                  : (format & DT_RIGHT) ? rect->right - width
                                        : rect->left;
    kq::DrawLine(drawing, x, y, line, state.text_color, state.background_mode == OPAQUE);
    y += font.height();
  }
  return height;
}

BOOL DrawStateA(HDC dc, HBRUSH, DRAWSTATEPROC, LPARAM data, WPARAM length, int x, int y, int, int,
                UINT flags) {
  kq::Drawing drawing;
  if (!drawing.Open(dc)) return FALSE;
  const auto* text = reinterpret_cast<LPCSTR>(data);
  // The low four bits hold the kind of content. The brush, callback, width and height arguments
  // are ignored.
  if ((flags & 0x000F) != DST_PREFIXTEXT || !text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const kq::TextLine line =
      kq::Line(kq::DecodeText(text, length ? length : std::strlen(text)), true);
  if (flags & DSS_DISABLED) {
    // Both passes are drawn without a background, whatever the context's mode; filling one for the
    // second would wipe out the highlight.
    kq::DrawLine(drawing, x + 1, y + 1, line, GetSysColor(COLOR_BTNHIGHLIGHT), false);
    kq::DrawLine(drawing, x, y, line, GetSysColor(COLOR_BTNSHADOW), false);
  } else {
    kq::DrawLine(drawing, x, y, line, drawing.context->state.text_color, false);
  }
  return TRUE;
}
