/*
 * Sets fill and stroke colours and keeps the packed RGB form beside each in step. The setters of
 * ColorStateRef take the state to change from GetModify, then share two helpers: one settles the
 * space first, the other stores the values and repacks them through PackedRGB.
 */
#include "pdf/page/color_state.h"

#include "pdf/page/color_space.h"

namespace {

// Fewer values than the space has components change nothing.
void SetColorValues(PdfColor& color, int32_t& rgb, const float* values, int count) {
  const PdfColorSpace* current = color.GetColorSpace();
  // Surplus values are accepted: a space of three components takes a count of 4 but refuses 2.
  if (!current || current->CountComponents() > count) return;
  color.SetValue(values);
  rgb = PackedRGB(color);
}

void SetColor(PdfColor& color, int32_t& rgb, PdfColorSpace* space, const float* values, int count) {
  if (space) {
    color.SetColorSpace(space);
  } else if (!color.HasValues()) {
    color.SetColorSpace(ColorSpaceByName("DeviceGray"));
  }
  SetColorValues(color, rgb, values, count);
}

}  // namespace

int32_t PackedRGB(const PdfColor& color) {
  int r = 0, g = 0, b = 0;
  if (!color.GetRGB(r, g, b)) return -1;
  // Red 255, green 128 and blue 0 give 255 + 32768 = 33023.
  return r | g << 8 | b << 16;
}

void PdfColorState::SetDefault() {
  PdfColorSpace* gray = ColorSpaceByName("DeviceGray");
  fill_color.SetColorSpace(gray);
  stroke_color.SetColorSpace(gray);
  // DeviceGray starts at black, which packs to 0.
  fill_rgb = 0;
  stroke_rgb = 0;
}

void ColorStateRef::SetFillColor(PdfColorSpace* space, const float* values, int count) {
  PdfColorState* state = GetModify();
  SetColor(state->fill_color, state->fill_rgb, space, values, count);
}

void ColorStateRef::SetStrokeColor(PdfColorSpace* space, const float* values, int count) {
  PdfColorState* state = GetModify();
  SetColor(state->stroke_color, state->stroke_rgb, space, values, count);
}

void ColorStateRef::SetFillColorValues(const float* values, int count) {
  PdfColorState* state = GetModify();
  SetColorValues(state->fill_color, state->fill_rgb, values, count);
}

void ColorStateRef::SetStrokeColorValues(const float* values, int count) {
  PdfColorState* state = GetModify();
  SetColorValues(state->stroke_color, state->stroke_rgb, values, count);
}
