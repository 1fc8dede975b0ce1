// A program's resources: a table compiled into the program (dialog
// templates in dialog units, bitmaps, icons), registered for its instance
// handle and found through it.
#pragma once

#include <string_view>
#include <vector>

#include "platform/user/window.h"

namespace kq {

struct DialogControl {
  std::string_view class_name;  // "Button", "Static", "Edit", ...
  std::string_view text;        // for SS_BITMAP and SS_ICON, "#" and the resource id
  int id;
  DWORD style;              // WS_CHILD is implied
  int x, y, width, height;  // dialog units
};

struct DialogTemplate {
  int id;
  std::string_view title;
  DWORD style;
  int x, y, width, height;  // dialog units, from the owner's top left (the screen's without)
  std::string_view font;
  int font_size;  // points
  std::vector<DialogControl> controls;
};

struct BitmapResource {
  int id;
  int width, height;
  std::string_view bmp = {};  // the file's bytes; empty for a bitmap of size only
};

struct IconResource {
  int id;
  int size;
  std::string_view bmp = {};  // a 32-bit BMP with alpha of size × size; empty: no picture
};

struct ProgramResources {
  std::vector<DialogTemplate> dialogs;
  std::vector<BitmapResource> bitmaps;
  std::vector<IconResource> icons;
};

// Makes the table the resources of the instance; the table lives as long
// as the program.
void RegisterResources(HINSTANCE instance, const ProgramResources* resources);

// Null for a resource the instance does not have (a name, not a number,
// names none here).
const DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name);
const BitmapResource* FindBitmapResource(HINSTANCE instance, int id);
const IconResource* FindIconResource(HINSTANCE instance, int id);

// Dialog units are quarters of the template font's average character
// width and eighths of its height, measured as Windows measures them: the
// average width of the 52 letters, rounded, and the text height.
struct DialogBaseUnits {
  int x;
  int y;
  int PixelsX(int units) const { return units * x / 4; }
  int PixelsY(int units) const { return units * y / 8; }
};
DialogBaseUnits MeasureDialogBaseUnits(HFONT font);

// Draws the bitmap resource with its top left at (x, y); false when the
// program has no such resource or its data is no readable BMP.
bool DrawBitmapResource(HDC dc, HINSTANCE instance, int id, int x, int y);


}  // namespace kq
