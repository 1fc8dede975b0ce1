// The five shared state blocks of a page object, and the interpreter's
// state record built on them.
#pragma once

#include "base/geometry.h"
#include "graphics/stroke_state.h"
#include "pdf/page/clip_path.h"
#include "pdf/page/color_state.h"
#include "pdf/page/general_state.h"
#include "pdf/page/shared_ref.h"
#include "pdf/page/text_state.h"

class PdfArray;

using GraphStateRef = SharedRef<StrokeState>;

// Copying shares all five blocks; destruction releases general, text,
// colour, graph state, then clip path.
struct PdfGraphicStates {
  void Copy(const PdfGraphicStates& other) { *this = other; }
  // The dash from the numbers of `array` and `phase`, each times `scale`.
  void SetDash(const PdfArray* array, float phase, float scale);

  ClipPathRef clip_path;
  GraphStateRef graph_state;
  ColorStateRef color_state;
  TextStateRef text_state;
  GeneralStateRef general_state;
};

// The content interpreter's current state, one per save level: copying
// shares the blocks and copies the rest.
struct PdfAllStates {
  PdfGraphicStates states;
  Matrix text_matrix;
  Matrix ctm;
  float text_x = 0;
  float text_y = 0;
  float text_line_x = 0;
  float text_line_y = 0;
  float text_leading = 0;
  float text_rise = 0;
  float text_horz_scale = 1.0f;  // the Tz value / 100
};
