/*
 * Writes a scaled dash pattern into the stroke state through GetModify, as copied states share
 * that block; a null array sets no dashes.
 */
#include "pdf/page/graphic_states.h"

#include "pdf/core/pdf_array.h"

void PdfGraphicStates::SetDash(const PdfArray* array, float phase, float scale) {
  StrokeState* stroke = graph_state.GetModify();
  const int count = array ? static_cast<int>(array->GetCount()) : 0;
  stroke->SetDashCount(count);
  for (int i = 0; i < count; ++i) stroke->dash_array[i] = array->GetNumber(i) * scale;
  stroke->dash_phase = phase * scale;
}
