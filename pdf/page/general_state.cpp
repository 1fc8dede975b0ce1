/*
 * Turns blend mode and rendering intent names into the numbers that the graphics state stores.
 * Names are matched on an ID of their first four letters, so names with the same start need a
 * further test. A blend name without a match becomes Normal and is reported to the host.
 */
#include "pdf/page/general_state.h"

#include <cstring>

#include "pdf/core/module_manager.h"
#include "pdf/page/key_id.h"

PdfGeneralState::PdfGeneralState() { std::strcpy(blend_mode, "Normal"); }

int32_t BlendTypeOf(ByteStringView name) {
  switch (name.GetID()) {
    case KeyId("Norm"):
    case KeyId("Comp"):
      return kBlendNormal;
    case KeyId("Mult"):
      return kBlendMultiply;
    case KeyId("Scre"):
      return kBlendScreen;
    case KeyId("Over"):
      return kBlendOverlay;
    case KeyId("Dark"):
      return kBlendDarken;
    case KeyId("Ligh"):
      return kBlendLighten;
    case KeyId("Colo"):
      // ColorDodge, ColorBurn and Color share one ID, so length decides: 10, 9, and anything else
      // is Color.
      if (name.GetLength() == 10) return kBlendColorDodge;
      if (name.GetLength() == 9) return kBlendColorBurn;
      return kBlendColor;
    case KeyId("Hard"):
      return kBlendHardLight;
    case KeyId("Soft"):
      return kBlendSoftLight;
    case KeyId("Diff"):
      return kBlendDifference;
    case KeyId("Excl"):
      return kBlendExclusion;
    case KeyId("Hue"):
      return kBlendHue;
    case KeyId("Satu"):
      return kBlendSaturation;
    case KeyId("Lumi"):
      return kBlendLuminosity;
    default:
      return -1;
  }
}

void PdfGeneralState::SetBlendMode(ByteStringView name) {
  // At most 15 characters fit beside the terminator.
  if (name.GetLength() < static_cast<int32_t>(sizeof(blend_mode))) {
    if (name.GetLength() > 0) std::memcpy(blend_mode, name.GetPtr(), name.GetLength());
    blend_mode[name.GetLength()] = '\0';
  }
  blend_type = BlendTypeOf(name);
  // Normal is stored before the report, so blend_type is a valid type even without a module
  // manager.
  if (blend_type >= 0) return;
  blend_type = kBlendNormal;
  if (ModuleManager* modules = ModuleManager::Get()) {
    modules->ReportUnsupported(kUnsupportedBlendCode, kUnsupportedBlendText);
  }
}

void PdfGeneralState::SetRenderingIntent(ByteStringView name) {
  switch (name.GetID()) {
    case KeyId("Abso"):
      rendering_intent = 1;
      break;
    case KeyId("Satu"):
      rendering_intent = 2;
      break;
    case KeyId("Perc"):
      rendering_intent = 3;
      break;
    default:
      rendering_intent = 0;
  }
}
