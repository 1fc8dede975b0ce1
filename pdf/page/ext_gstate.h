// Applying a graphics-state parameter dictionary (the gs operator).
#pragma once

#include "base/geometry.h"

class PdfDictionary;
class PdfFont;
class PdfPageObjectHolder;
struct PdfGraphicStates;

// What the dictionary needs of the content interpreter that applies it.
class ExtGStateContext {
 public:
  // The current transformation matrix, taken by a soft mask.
  virtual Matrix GetCurrentMatrix() = 0;
  // The page or form being filled; it is told when content blends.
  virtual PdfPageObjectHolder* GetTargetHolder() = 0;
  // The font of a Font entry's dictionary; null when it does not load.
  virtual PdfFont* LoadFont(const PdfDictionary* font_dict) = 0;

 protected:
  ~ExtGStateContext() = default;
};

// Applies the entries of `dict` to the states; entries of the wrong type
// are skipped. `context` may be null (no soft-mask matrix, no font, no
// holder to mark).
void ApplyExtGState(PdfGraphicStates& states, const PdfDictionary* dict, ExtGStateContext* context);
