// The setup wizard's push buttons: an owner-drawn button taken over by
// subclassing, drawn with a rounded outline, a 64-step vertical gradient
// that follows hover and focus, an orange frame under the mouse or a blue
// one with the focus, and its text centred, one pixel lower and further
// right while pressed. The page passes WM_DRAWITEM on to the button.
#pragma once

#include "platform/gdi/drawing.h"
#include "platform/user/controls/stock_controls.h"

namespace kq_setup {

class SkinButton {
 public:
  // Makes the pens (also before main, for the global buttons) and clears
  // the flags.
  SkinButton();
  virtual ~SkinButton();
  SkinButton(const SkinButton&) = delete;
  SkinButton& operator=(const SkinButton&) = delete;

  // Hover tracking, WM_DRAWITEM and erasing; everything else goes to the
  // button's procedure from before the subclassing.
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // Takes over the button: stores this object in its user data first, so
  // that the new procedure never finds the window without it, then puts in
  // SkinButtonSubclassProc and gives the window rounded corners.
  void Attach(HWND button);
  // Clears hover, tracking, focus and highlight, as a page does when it
  // opens.
  void ClearStates();

  void DrawItem(const DRAWITEMSTRUCT& item);
  // Rows from the rectangle's top to its bottom edge inclusive, brush 0 to
  // brush 63; a height of 0 paints one row with brush 0, a negative one
  // none.
  void FillGradient(HDC dc, const RECT& rect);
  void DrawFrame(HDC dc, const RECT& rect);

  // Whether the mouse rests on the button.
  bool hover() const { return hover_ != 0; }

 private:
  enum Edge { kLeft, kRight, kTop, kBottom, kEdges };

  HWND window_ = nullptr;
  WNDPROC previous_procedure_ = nullptr;
  HPEN outline_pen_;
  HPEN hover_pens_[kEdges];
  HPEN focus_pens_[kEdges];
  BOOL hover_ = FALSE;
  BOOL tracking_ = FALSE;
  BOOL focused_ = FALSE;
  BOOL highlighted_ = FALSE;
};

// The procedure of a taken-over button: its object's WindowProc, or, for a
// window whose user data holds none, the button class's own procedure.
LRESULT SkinButtonSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace kq_setup
