// Link labels on the pages: painting them and opening what they stand for.
#pragma once

#include "platform/gdi/drawing.h"
#include "platform/gdi/fonts.h"
#include "platform/user/dialog_box.h"
#include "platform/user/window.h"

namespace kq_setup {

// A font a page makes when it opens and deletes when it closes.
class PageFont {
 public:
  PageFont() = default;
  ~PageFont() { Reset(nullptr); }
  PageFont(const PageFont&) = delete;
  PageFont& operator=(const PageFont&) = delete;

  HFONT get() const { return font_; }
  void Reset(HFONT font);

 private:
  HFONT font_ = nullptr;
};

// Sets the static's colours and font for WM_CTLCOLORSTATIC: text in
// `colour` with `font`, on a transparent background; the null brush.
INT_PTR PaintLabel(HDC dc, HFONT font, COLORREF colour);

// Whether the client point `lparam` of `page` lies inside the control's
// rectangle, shown or hidden.
bool ClickHits(HWND page, LPARAM lparam, int control_id);

// Opens `url` in the browser.
void OpenUrl(HWND page, const char* url);

}  // namespace kq_setup
