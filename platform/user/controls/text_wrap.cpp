/*
 * Breaks text into lines that fit a pixel width and draws such lines one below another. WrapText
 * splits at newlines and passes each non-empty line to BreakLine, which cuts it by the advances
 * Measure finds. Measuring and drawing both use the font selected in the device context, so the
 * same font must be selected for WrapText and DrawLines.
 */
#include "platform/user/controls/text_wrap.h"

#include "platform/gdi/fonts.h"

namespace kq {
namespace {

struct Character {
  size_t offset;  // in bytes
  size_t size;
  int advance;
};

// The UTF-8 characters of a line with their advances, each measured once.
std::vector<Character> Measure(HDC dc, std::string_view line) {
  std::vector<Character> characters;
  for (size_t offset = 0; offset < line.size();) {
    size_t size = 1;
    // Bytes of the form 10xxxxxx continue a character, so C3 A9 is one of size 2. The size starts
    // at 1, so a stray such byte still moves the loop on.
    while (offset + size < line.size() &&
           (static_cast<unsigned char>(line[offset + size]) & 0xC0) == 0x80) {
      ++size;
    }
    SIZE extent = {};
    GetTextExtentPoint32A(dc, line.data() + offset, static_cast<int>(size), &extent);
    characters.push_back({offset, size, static_cast<int>(extent.cx)});
    offset += size;
  }
  return characters;
}

void BreakLine(HDC dc, std::string_view line, int width, std::vector<std::string>* lines) {
  const std::vector<Character> characters = Measure(dc, line);
  const size_t count = characters.size();
  const auto text_of = [&](size_t from, size_t to) {
    const size_t start = from < count ? characters[from].offset : line.size();
    const size_t end = to < count ? characters[to].offset : line.size();
    return std::string(line.substr(start, end - start));
  };
  const auto is_blank = [&](size_t index) { return line[characters[index].offset] == ' '; };
  size_t start = 0;
  while (start < count) {
    // The characters that fit (one at least), and the last blank after a
    // word among them.
    size_t end = start;
    int used = 0;
    // The value count stands for "no blank found".
    size_t blank = count;
    // Leading blanks are no place to break, as that would yield a line without a word.
    bool word_seen = false;
    while (end < count && (end == start || used + characters[end].advance <= width)) {
      if (!is_blank(end)) {
        word_seen = true;
      } else if (word_seen) {
        blank = end;
      }
      used += characters[end].advance;
      ++end;
    }
    // A word cut by the edge goes to the next line whole, unless it is the
    // line's only word.
    if (end < count && !is_blank(end) && blank != count) end = blank;
    // With 10 pixels a character and a width of 40, "ab cd" fits up to "c", goes back to the blank
    // and yields "ab", then "cd".
    lines->push_back(text_of(start, end));
    start = end;
    while (start < count && is_blank(start)) ++start;
  }
}

}  // namespace

std::vector<std::string> WrapText(HDC dc, std::string_view text, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      // An empty line keeps its place as an empty string, so an empty text gives one line and
      // "a\n" gives two.
      lines.emplace_back();
    } else {
      BreakLine(dc, line, width, &lines);
    }
    if (last) return lines;
    start = end + 1;
  }
}

void DrawLines(HDC dc, const std::vector<std::string>& lines, size_t first, const RECT& rect,
               UINT format) {
  const int height = LineHeight(dc);
  int top = rect.top;
  for (size_t index = first; index < lines.size() && top < rect.bottom; ++index) {
    RECT row = {rect.left, top, rect.right, rect.bottom};
    DrawTextA(dc, lines[index].c_str(), -1, &row, DT_SINGLELINE | format);
    top += height;
  }
}

int LineHeight(HDC dc) {
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  // The fallback keeps the height positive, so DrawLines moves down even when no metrics come
  // back.
  return metrics.tmHeight > 0 ? static_cast<int>(metrics.tmHeight) : 13;
}

}  // namespace kq
