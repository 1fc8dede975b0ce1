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
};

struct IconResource {
  int id;
  int size;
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

// Dialog units are quarters of the font's average character width and
// eighths of its height. Until fonts are measured, every template font
// has the base units of an 8-point system font at 96 dpi: 6 × 13 pixels.
inline constexpr int kDialogBaseUnitX = 6;
inline constexpr int kDialogBaseUnitY = 13;
inline int DialogUnitsToPixelsX(int units) { return units * kDialogBaseUnitX / 4; }
inline int DialogUnitsToPixelsY(int units) { return units * kDialogBaseUnitY / 8; }

// The icon that LoadIconA gives for a resource: one per resource.
class IconObject;

}  // namespace kq
