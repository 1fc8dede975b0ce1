/*
 * Walks a parameter dictionary once and writes each known entry into the matching part of the
 * graphics states: line, text or general state. References are followed before the type of a value
 * is tested, and a line or flag entry of the wrong type leaves the earlier setting in place. Where
 * two keys set the same field, the weaker one asks whether the stronger is present, so the result
 * does not depend on the order of the entries. The context is asked only for fonts, the current
 * matrix and the holder to mark.
 */
#include "pdf/page/ext_gstate.h"

#include <cmath>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/graphic_states.h"
#include "pdf/page/key_id.h"
#include "pdf/page/object_holder.h"

namespace {

bool IsNumber(const PdfObject* value) { return value->type() == kPdfNumber; }

// Flags may be written as numbers as well as booleans; the callers read either kind with
// GetInteger.
bool IsFlag(const PdfObject* value) {
  return value->type() == kPdfNumber || value->type() == kPdfBoolean;
}

// An alpha value: clamped to 0..1; anything but a number gives 0.
float ClampToUnit(const PdfObject* value) {
  const float number = IsNumber(value) ? value->GetNumber() : 0;
  // Written as a negated test so that NaN also ends as 0. For example -0.5 gives 0, 0.3 stays 0.3
  // and 1.7 gives 1.
  if (!(number > 0)) return 0;
  return std::fmin(number, 1.0f);
}

// A name means the default function, kept as none.
PdfObject* FunctionOrNull(PdfObject* value) { return value->type() == kPdfName ? nullptr : value; }

// D: [dash-array phase].
void ApplyDash(PdfGraphicStates& states, const PdfObject* value) {
  // Both the outer and the inner array must be there, or the earlier dash stays. [[3 2] 1] passes
  // on the lengths 3 2 and the phase 1.
  const PdfArray* dash = value->AsArray();
  if (!dash) return;
  const PdfArray* lengths = dash->GetArray(0);
  if (!lengths) return;
  states.SetDash(lengths, dash->GetNumber(1), 1.0f);
}

// Font: [font-dictionary size].
void ApplyFont(PdfGraphicStates& states, const PdfObject* value, ExtGStateContext* context) {
  const PdfArray* font = value->AsArray();
  if (!font) return;
  PdfTextState* text = states.text_state.GetModify();
  // The size is set even when the font cannot be had. In that case the font becomes null, so the
  // font selected before does not live on at the new size.
  text->font_size = font->GetNumber(1);
  const PdfDictionary* font_dict = font->GetDict(0);
  text->font = context && font_dict ? context->LoadFont(font_dict) : nullptr;
}

void ApplyBlendMode(PdfGeneralState* general, const PdfObject* value, ExtGStateContext* context) {
  const PdfObject* name = value;
  // An array of modes is judged by its first element alone, which may itself be a reference. An
  // empty array or a first element that is no name leaves the blend mode unchanged.
  if (const PdfArray* modes = value->AsArray()) name = FollowReferences(modes->GetElement(0));
  if (!name || name->type() != kPdfName) return;
  general->SetBlendMode(name->GetString());
  // The test reads the type SetBlendMode has just stored, so it must come after that call. It
  // relies on the order of the enum values: types up to kBlendMultiply do not mark the holder.
  if (general->blend_type > kBlendMultiply && context) {
    if (PdfPageObjectHolder* holder = context->GetTargetHolder()) holder->SetUsesBlending();
  }
}

}  // namespace

void ApplyExtGState(PdfGraphicStates& states, const PdfDictionary* dict,
                    ExtGStateContext* context) {
  if (!dict) return;
  // Taken once for the whole walk, since many entries write to it. The line and text states are
  // asked for only when an entry needs them.
  PdfGeneralState* general = states.general_state.GetModify();
  int32_t position = dict->GetStartPosition();
  while (position) {
    ByteString key;
    // GetNextElement moves the position on before the value is tested, so the continue below
    // cannot repeat an entry. A position of 0 ends the walk.
    PdfObject* value = FollowReferences(dict->GetNextElement(position, key));
    if (!value || value->type() == kPdfNull) continue;
    switch (key.GetID()) {
      case KeyId("LW"):
        if (IsNumber(value)) states.graph_state.GetModify()->line_width = value->GetNumber();
        break;
      case KeyId("LC"):
        if (IsNumber(value)) states.graph_state.GetModify()->line_cap = value->GetInteger();
        break;
      case KeyId("LJ"):
        if (IsNumber(value)) states.graph_state.GetModify()->line_join = value->GetInteger();
        break;
      case KeyId("ML"):
        if (IsNumber(value)) states.graph_state.GetModify()->miter_limit = value->GetNumber();
        break;
      case KeyId("D"):
        ApplyDash(states, value);
        break;
      case KeyId("RI"):
        if (value->type() == kPdfName) general->SetRenderingIntent(value->GetString());
        break;
      case KeyId("FL"):
        if (IsNumber(value)) general->flatness = value->GetNumber();
        break;
      case KeyId("SM"):
        if (IsNumber(value)) general->smoothness = value->GetNumber();
        break;
      case KeyId("SA"):
        if (IsFlag(value)) general->stroke_adjust = value->GetInteger();
        break;
      case KeyId("AIS"):
        if (IsFlag(value)) general->alpha_is_shape = value->GetInteger();
        break;
      case KeyId("TK"):
        if (IsFlag(value)) general->text_knockout = value->GetInteger();
        break;
      case KeyId("OPM"):
        if (IsFlag(value)) general->overprint_mode = value->GetInteger();
        break;
      case KeyId("OP"):
        if (!IsFlag(value)) break;
        general->stroke_overprint = value->GetInteger();
        // OP speaks for filling too unless op is present. With OP true and op false, stroking
        // overprints and filling does not, whichever comes first.
        if (!dict->KeyExist("op")) general->fill_overprint = general->stroke_overprint;
        break;
      case KeyId("op"):
        if (IsFlag(value)) general->fill_overprint = value->GetInteger();
        break;
      case KeyId("BG"):
        // BG2 wins over BG wherever it stands, and UCR2 and TR2 below win over UCR and TR in the
        // same way. The object is stored as it is, without a check that it is a function.
        if (!dict->KeyExist("BG2")) general->black_generation = value;
        break;
      case KeyId("BG2"):
        general->black_generation = value;
        break;
      case KeyId("UCR"):
        if (!dict->KeyExist("UCR2")) general->undercolor_removal = value;
        break;
      case KeyId("UCR2"):
        general->undercolor_removal = value;
        break;
      case KeyId("TR"):
        if (!dict->KeyExist("TR2")) general->transfer = FunctionOrNull(value);
        break;
      case KeyId("TR2"):
        general->transfer = FunctionOrNull(value);
        break;
      case KeyId("HT"):
        general->halftone = value;
        break;
      case KeyId("CA"):
        general->stroke_alpha = ClampToUnit(value);
        break;
      case KeyId("ca"):
        general->fill_alpha = ClampToUnit(value);
        break;
      case KeyId("BM"):
        ApplyBlendMode(general, value, context);
        break;
      case KeyId("SMas"):
        // A value that is no dictionary, such as the name None, clears the mask.
        general->soft_mask = value->AsDictionary();
        if (general->soft_mask) {
          // The matrix is taken now because the mask belongs to the coordinate system in force
          // when the dictionary is applied, and later changes of the matrix must not move it.
          // Without a context it is a default Matrix.
          general->soft_mask_matrix = context ? context->GetCurrentMatrix() : Matrix();
        }
        break;
      case KeyId("Font"):
        ApplyFont(states, value, context);
        break;
      default:
        break;
    }
  }
}
