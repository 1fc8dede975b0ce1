// The text group of the graphics state.
#pragma once

#include <cstdint>

#include "pdf/page/shared_ref.h"

class PdfFont;

struct PdfTextState {
  PdfFont* font = nullptr;  // not owned
  float font_size = 1.0f;
  float char_space = 0;
  float word_space = 0;
  // The 2x2 part of the text matrix, in the order a, c, b, d.
  float matrix[4] = {1, 0, 0, 1};
  int32_t text_mode = 0;
  // A second 2x2 matrix in the same order, kept for the content interpreter.
  float ctm[4] = {1, 0, 0, 1};
};

using TextStateRef = SharedRef<PdfTextState>;
