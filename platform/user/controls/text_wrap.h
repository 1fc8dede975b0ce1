// How the multi-line controls break their text into lines, as Windows
// does: the text's own lines, each broken at the last blank that lets it
// fit, and a word longer than the line broken at the edge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace kq {

// The lines of `text` ("\r\n" or "\n" ending each) in `width` pixels with
// the font selected into `dc`. Blanks at a break are dropped; blanks that
// begin a line of the text are kept.
std::vector<std::string> WrapText(HDC dc, std::string_view text, int width);

// Draws the lines from `first` on, one below the other from the top of
// `rect`, clipped to it; `format` adds DT_NOPREFIX or not.
void DrawLines(HDC dc, const std::vector<std::string>& lines, size_t first, const RECT& rect,
               UINT format);

// The height in pixels of one line with the font selected into `dc`.
int LineHeight(HDC dc);

}  // namespace kq
