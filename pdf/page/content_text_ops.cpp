// Text operators: the text state, text positioning and showing text.
#include <vector>

#include "pdf/core/pdf_objects.h"
#include "pdf/page/content_parser.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/object_holder.h"
#include "pdf/page/pdf_font.h"
#include "pdf/page/text_object.h"

namespace {

// Render modes that stroke the glyphs, and the first that clips.
bool IsStrokingMode(int32_t mode) { return mode == 1 || mode == 2 || mode == 5 || mode == 6; }
constexpr int32_t kFirstClipMode = 4;

}  // namespace

// Must run after each change of the text matrix or the horizontal scaling, as both are factors of
// the stored matrix.
void PdfContentParser::UpdateTextMatrix() {
  Matrix matrix(current_.text_horz_scale, 0, 0, 1, 0, 0);
  matrix.Concat(current_.text_matrix);
  matrix.Concat(current_.ctm);
  matrix.Concat(base_matrix_);
  float* stored = current_.states.text_state.GetModify()->matrix;
  // The order is a, c, b, d. The translation is left out because AddText works out the position of
  // each text object itself.
  stored[0] = matrix.a;
  stored[1] = matrix.c;
  stored[2] = matrix.b;
  stored[3] = matrix.d;
}

// Moves the text position back by a TJ adjustment in thousandths of the font
// size, along the writing direction and with the horizontal scaling, as the
// adjustments inside a text object move its characters.
void PdfContentParser::MoveTextPosition(float thousandths) {
  if (thousandths == 0) return;
  const PdfTextState* text = current_.states.text_state.GetObject();
  const float size = text ? text->font_size : 1.0f;
  const PdfFont* font = text ? text->font : nullptr;
  // An adjustment of 200 at size 12 gives -2.4, so the position moves back by 2.4, or by 1.2 in
  // horizontal writing at half scaling.
  const float distance = -thousandths * size * 0.001f;
  if (font && font->IsVertWriting()) {
    current_.text_y += distance;
  } else {
    current_.text_x += distance * current_.text_horz_scale;
  }
}

// Shows `count` strings as one text object at the current position and then moves the position
// past them. `kernings` is null or holds one adjustment per string, applied after that string.
void PdfContentParser::AddText(const ByteString* strings, int count, float initial_kerning,
                               const float* kernings) {
  MoveTextPosition(initial_kerning);
  const PdfTextState* text = current_.states.text_state.GetObject();
  PdfFont* font = text ? text->font : nullptr;
  if (!font || count == 0) return;
  // Render modes do not apply to Type 3 glyphs, so such text neither strokes nor joins the clip
  // here.
  const int32_t mode = font->GetFontType() == PdfFont::kType3 ? 0 : text->text_mode;
  auto* object = new PdfTextObject();
  if (!object) FatalOutOfMemory("text object");
  CopyStates(object, true, true, true);
  if (IsStrokingMode(mode)) {
    // The matrix from UpdateTextMatrix mixes the text matrix with the CTM; stroked text also
    // carries the CTM alone, in the same a, c, b, d order.
    float* stroke_matrix = object->states.text_state.GetModify()->ctm;
    stroke_matrix[0] = current_.ctm.a;
    stroke_matrix[1] = current_.ctm.c;
    stroke_matrix[2] = current_.ctm.b;
    stroke_matrix[3] = current_.ctm.d;
  }
  Matrix position = current_.text_matrix;
  position.Concat(current_.ctm);
  position.Concat(base_matrix_);
  float x = 0, y = 0;
  // The rise shifts this object but is not added to text_y, so a later change of rise starts from
  // the same baseline.
  position.Transform(current_.text_x, current_.text_y + current_.text_rise, x, y);
  object->SetPosition(x, y);
  object->SetSegments(strings, kernings, count, level_);
  float advance_x = 0, advance_y = 0;
  object->CalcPositionData(&advance_x, &advance_y, current_.text_horz_scale, level_);
  current_.text_x += advance_x;
  current_.text_y += advance_y;
  if (mode >= kFirstClipMode) {
    // The page gets the object itself, so the clip needs a copy of its own, kept until
    // HandleEndText.
    auto* clip_copy = static_cast<PdfTextObject*>(PdfPageObject::Clone(object));
    if (clip_copy) clip_texts_.push_back(clip_copy);
  }
  AppendObject(object);
  // No string follows the last adjustment, so it moves the position for whatever is shown next.
  if (kernings) MoveTextPosition(kernings[count - 1]);
}

void PdfContentParser::ShowString(const ByteString& string) {
  if (string.IsEmpty()) return;
  AddText(&string, 1, 0, nullptr);
}

PdfFont* PdfContentParser::FindFont(const ByteString& name) {
  const PdfObject* object = FindResource("Font", name);
  const PdfDictionary* dict = object ? object->AsDictionary() : nullptr;
  PdfFont* font = dict ? LoadFont(dict) : nullptr;
  if (font) return font;
  // Text in a font that is missing or does not load still takes room.
  resource_missing_ = true;
  return PdfFont::GetStockFont("Helvetica");
}

void PdfContentParser::HandleBeginText() {
  current_.text_matrix = Matrix();
  current_.text_x = current_.text_y = 0;
  current_.text_line_x = current_.text_line_y = 0;
  UpdateTextMatrix();
}

void PdfContentParser::HandleEndText() {
  const PdfTextState* text = current_.states.text_state.GetObject();
  // The mode in force at the end of the text decides for all the copies gathered: they go to the
  // clip path together, or are deleted.
  if (text && text->text_mode >= kFirstClipMode) {
    current_.states.clip_path.AppendTexts(clip_texts_.data(), static_cast<int>(clip_texts_.size()));
  } else {
    for (PdfTextObject* object : clip_texts_) delete object;
  }
  clip_texts_.clear();
}

void PdfContentParser::HandleSetFont() {
  PdfTextState* text = current_.states.text_state.GetModify();
  // Operands are counted from the last one: in "/F1 12 Tf" the size is operand 0 and the name
  // operand 1.
  text->font_size = GetNumber(0);
  text->font = FindFont(GetString(1));
}

void PdfContentParser::HandleSetCharSpace() {
  current_.states.text_state.GetModify()->char_space = GetNumber(0);
}

void PdfContentParser::HandleSetWordSpace() {
  current_.states.text_state.GetModify()->word_space = GetNumber(0);
}

void PdfContentParser::HandleSetTextRenderMode() {
  current_.states.text_state.GetModify()->text_mode = static_cast<int32_t>(GetNumber(0));
}

void PdfContentParser::HandleSetLeading() { current_.text_leading = GetNumber(0); }

void PdfContentParser::HandleSetTextRise() { current_.text_rise = GetNumber(0); }

void PdfContentParser::HandleSetHorzScale() {
  // With any other number of operands the old scaling stays.
  if (CountOperands() != 1) return;
  // The operand is a percentage: 50 gives 0.5.
  current_.text_horz_scale = GetNumber(0) * 0.01f;
  UpdateTextMatrix();
}

// Moves from the start of the line, not from where the text ended: from a line at (10, 700), "0
// -14 Td" leads to (10, 686) however much was shown.
void PdfContentParser::HandleMoveText() {
  current_.text_line_x += GetNumber(1);
  current_.text_line_y += GetNumber(0);
  current_.text_x = current_.text_line_x;
  current_.text_y = current_.text_line_y;
}

void PdfContentParser::HandleMoveTextSetLeading() {
  HandleMoveText();
  // "0 -14 TD" sets a leading of 14, so that a following HandleNextLine goes down by the same
  // step.
  current_.text_leading = -GetNumber(0);
}

void PdfContentParser::HandleNextLine() {
  current_.text_line_y -= current_.text_leading;
  current_.text_x = current_.text_line_x;
  current_.text_y = current_.text_line_y;
}

void PdfContentParser::HandleSetTextMatrix() {
  current_.text_matrix =
      Matrix(GetNumber(5), GetNumber(4), GetNumber(3), GetNumber(2), GetNumber(1), GetNumber(0));
  // The translation stays inside text_matrix, which AddText applies to these coordinates, so they
  // restart at 0.
  current_.text_x = current_.text_y = 0;
  current_.text_line_x = current_.text_line_y = 0;
  UpdateTextMatrix();
}

void PdfContentParser::HandleShowText() { ShowString(GetString(0)); }

void PdfContentParser::HandleNextLineShow() {
  HandleNextLine();
  ShowString(GetString(0));
}

void PdfContentParser::HandleSetSpacingNextLineShow() {
  PdfTextState* text = current_.states.text_state.GetModify();
  // The operands are word spacing, character spacing and string, in that order. Both spacings are
  // set before the text is shown and stay in force afterwards.
  text->word_space = GetNumber(2);
  text->char_space = GetNumber(1);
  HandleNextLineShow();
}

// Splits the array into strings and the adjustment after each: [50 (A) 120 (B) -30] gives an
// initial 50, the strings A and B, and the adjustments 120 and -30. Numbers in a row add up.
void PdfContentParser::HandleShowTextArray() {
  const PdfObject* operand = GetObject(0);
  const PdfArray* array = operand ? operand->AsArray() : nullptr;
  if (!array) return;
  std::vector<ByteString, ManagedAllocator<ByteString>> strings;
  std::vector<float, ManagedAllocator<float>> kernings;
  float initial_kerning = 0;
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    const PdfObject* element = array->GetElementValue(i);
    if (!element) continue;
    if (element->type() == kPdfString) {
      const ByteString string = element->GetString();
      // Skipping an empty string lets the numbers on both sides of it add up in one entry.
      if (string.IsEmpty()) continue;
      strings.push_back(string);
      kernings.push_back(0);
    } else if (element->type() == kPdfNumber) {
      (kernings.empty() ? initial_kerning : kernings.back()) += element->GetNumber();
    }
  }
  if (strings.empty()) {
    // An array of numbers alone shows nothing but still moves the position.
    MoveTextPosition(initial_kerning);
    return;
  }
  AddText(strings.data(), static_cast<int>(strings.size()), initial_kerning, kernings.data());
}
