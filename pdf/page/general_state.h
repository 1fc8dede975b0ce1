// The general group of the graphics state: what ExtGState dictionaries set
// beyond line and text parameters (blending, alpha, soft mask, overprint,
// transfer and halftone objects). Objects referenced here belong to the
// document.
#pragma once

#include <cstdint>

#include "base/byte_string_view.h"
#include "base/geometry.h"
#include "pdf/page/shared_ref.h"

class PdfDictionary;
class PdfObject;

// Blend types by the blend-mode name.
enum PdfBlendType : int32_t {
  kBlendNormal = 0,
  kBlendMultiply = 1,
  kBlendScreen = 2,
  kBlendOverlay = 3,
  kBlendDarken = 4,
  kBlendLighten = 5,
  kBlendColorDodge = 6,
  kBlendColorBurn = 7,
  kBlendHardLight = 8,
  kBlendSoftLight = 9,
  kBlendDifference = 10,
  kBlendExclusion = 11,
  kBlendHue = 21,
  kBlendSaturation = 22,
  kBlendColor = 23,
  kBlendLuminosity = 24,
};

// The code and text reported for a blend mode that is not supported.
constexpr int kUnsupportedBlendCode = 2;
constexpr char kUnsupportedBlendText[] = "Unsupported Blend Type";

struct PdfGeneralState {
  PdfGeneralState();

  // A name shorter than 16 bytes is stored; the type follows the name, and
  // an unknown name is reported to the host and blends as Normal.
  void SetBlendMode(ByteStringView name);
  // "Abso" 1, "Satu" 2, "Perc" 3 by the first four letters; else 0.
  void SetRenderingIntent(ByteStringView name);

  char blend_mode[16];
  int32_t blend_type = kBlendNormal;
  PdfDictionary* soft_mask = nullptr;
  Matrix soft_mask_matrix;  // the current matrix when the soft mask was set
  float stroke_alpha = 1.0f;
  float fill_alpha = 1.0f;
  PdfObject* transfer = nullptr;  // null also for a name
  int32_t rendering_intent = 0;
  int32_t stroke_adjust = 0;
  int32_t alpha_is_shape = 0;
  int32_t text_knockout = 0;
  int32_t stroke_overprint = 0;
  int32_t fill_overprint = 0;
  int32_t overprint_mode = 0;
  PdfObject* black_generation = nullptr;
  PdfObject* undercolor_removal = nullptr;
  PdfObject* halftone = nullptr;
  float flatness = 1.0f;
  float smoothness = 0;
};

using GeneralStateRef = SharedRef<PdfGeneralState>;

// The blend type of a name, recognised by its first four letters (and for
// ColorDodge and ColorBurn by length); -1 for an unknown name.
int32_t BlendTypeOf(ByteStringView name);
