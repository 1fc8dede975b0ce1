// Operators of the graphics state, colour, marked content and Type 3 glyph
// metrics.
#include <algorithm>
#include <cstdint>

#include "base/saturate.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/page/color_space.h"
#include "pdf/page/content_parser.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/pdf_pattern.h"

namespace {

// Colour operators take at most this many components.
constexpr int kMaxComponents = 4;

// Null for any other name, which FindColorSpace then treats as an ordinary resource name.
const char* DefaultSpaceKey(const ByteString& name) {
  if (name == "DeviceGray") return "DefaultGray";
  if (name == "DeviceRGB") return "DefaultRGB";
  if (name == "DeviceCMYK") return "DefaultCMYK";
  return nullptr;
}

}  // namespace

void PdfContentParser::HandleNothing() {}

void PdfContentParser::HandleBeginCompat() { ++compat_depth_; }

void PdfContentParser::HandleEndCompat() {
  // A surplus end operator is ignored, so the depth never drops below zero.
  if (compat_depth_ > 0) --compat_depth_;
}

// Saves a copy of all of current_, including the matrix, colours and clip path. The points of an
// unfinished path and the pending clip are members of the parser itself, so save and restore do
// not touch them.
void PdfContentParser::HandleSaveState() { saved_states_.push_back(current_); }

void PdfContentParser::HandleRestoreState() {
  // A restore without a matching save leaves the current state as it is.
  if (saved_states_.empty()) return;
  current_ = saved_states_.back();
  saved_states_.pop_back();
}

void PdfContentParser::HandleConcat() {
  // The first operand written lies deepest on the stack, so index 5 is the first matrix value and
  // index 0 the last.
  Matrix matrix(GetNumber(5), GetNumber(4), GetNumber(3), GetNumber(2), GetNumber(1),
                GetNumber(0));
  // The new matrix applies first and the old one after it, so the order cannot be swapped. Under a
  // scale of 2, "1 0 0 1 10 0 cm" moves the origin to 20, not 10.
  matrix.Concat(current_.ctm);
  current_.ctm = matrix;
  // Has to follow the assignment above, so that the text matrix is worked out with the new ctm.
  UpdateTextMatrix();
}

void PdfContentParser::HandleSetLineWidth() {
  current_.states.graph_state.GetModify()->line_width = GetNumber(0);
}

void PdfContentParser::HandleSetLineCap() {
  // Converting a float beyond the int32_t range is undefined in C++, so the value is clamped. It
  // is not checked against the cap styles PDF defines.
  current_.states.graph_state.GetModify()->line_cap = SaturateToInt32(GetNumber(0));
}

void PdfContentParser::HandleSetLineJoin() {
  current_.states.graph_state.GetModify()->line_join = SaturateToInt32(GetNumber(0));
}

void PdfContentParser::HandleSetMiterLimit() {
  current_.states.graph_state.GetModify()->miter_limit = GetNumber(0);
}

void PdfContentParser::HandleSetDash() {
  if (options_.text_only) return;
  // In "[3 2] 0 d" the phase is on top, so the array is at index 1. Without an array there, the
  // old dash stays.
  const PdfObject* array = GetObject(1);
  if (!array || !array->AsArray()) return;
  current_.states.SetDash(array->AsArray(), GetNumber(0), 1.0f);
}

void PdfContentParser::HandleSetFlat() {
  current_.states.general_state.GetModify()->flatness = GetNumber(0);
}

void PdfContentParser::HandleSetExtGState() {
  const PdfObject* object = FindResource("ExtGState", GetString(0));
  const PdfDictionary* dict = object ? object->AsDictionary() : nullptr;
  if (!dict) {
    // The state is left unchanged and the parser only notes that a resource was not found.
    resource_missing_ = true;
    return;
  }
  ApplyExtGState(current_.states, dict, this);
}

// Colour.

PdfColorSpace* PdfContentParser::FindColorSpace(const ByteString& name) {
  DocResourceCache* cache = DocResourceCache::Of(document_);
  // Pattern is settled first, as it needs no entry in the resources. Device names come next, and
  // only the remaining names have to be found as resources.
  if (name == "Pattern") return ColorSpaceByName(name);
  if (const char* default_key = DefaultSpaceKey(name)) {
    const PdfDictionary* spaces = resources_ ? resources_->GetDict("ColorSpace") : nullptr;
    const PdfObject* substitute = spaces ? spaces->GetElement(default_key) : nullptr;
    PdfColorSpace* loaded = substitute && cache ? cache->GetColorSpace(substitute, nullptr) : nullptr;
    // A default space that is absent or fails to load falls back to the plain device space, so a
    // device name never counts as a missing resource here.
    return loaded ? loaded : ColorSpaceByName(name);
  }
  const PdfObject* object = FindResource("ColorSpace", name);
  PdfColorSpace* space = object && cache ? cache->GetColorSpace(object, resources_) : nullptr;
  if (!space) resource_missing_ = true;
  return space;
}

// The caller must pass at most kMaxComponents components, the size of the array.
void PdfContentParser::SetColor(bool fill, PdfColorSpace* space, int components) {
  float values[kMaxComponents] = {};
  // Turns stack order into written order: for "1 0 0 rg", index 2 holds the 1 and becomes
  // values[0].
  for (int i = 0; i < components; ++i) values[i] = GetNumber(components - 1 - i);
  if (fill) {
    current_.states.color_state.SetFillColor(space, values, components);
  } else {
    current_.states.color_state.SetStrokeColor(space, values, components);
  }
}

void PdfContentParser::SetColorSpace(bool fill) {
  if (options_.text_only) return;
  PdfColorSpace* space = FindColorSpace(GetString(0));
  // With an unknown space the previous colour stays in force.
  if (!space) return;
  PdfColorState* state = current_.states.color_state.GetModify();
  PdfColor& color = fill ? state->fill_color : state->stroke_color;
  // The packed RGB is a copy derived from the colour, so it is worked out again after each change
  // made directly to the block, here and in SetColorOrPattern.
  color.SetColorSpace(space);
  (fill ? state->fill_rgb : state->stroke_rgb) = PackedRGB(color);
}

void PdfContentParser::SetColorComponents(bool fill) {
  if (options_.text_only) return;
  // Of more than four numbers only the last four count: "1 2 3 4 5 sc" sets 2 3 4 5.
  const int count = std::min(CountOperands(), kMaxComponents);
  float values[kMaxComponents] = {};
  for (int i = 0; i < count; ++i) values[i] = GetNumber(count - 1 - i);
  if (fill) {
    current_.states.color_state.SetFillColorValues(values, count);
  } else {
    current_.states.color_state.SetStrokeColorValues(values, count);
  }
}

void PdfContentParser::SetColorOrPattern(bool fill) {
  if (options_.text_only) return;
  const PdfObject* last = GetObject(0);
  // The same operator takes plain components or a pattern name, and only the type of the last
  // operand tells them apart.
  if (!last || last->type() != kPdfName) {
    SetColorComponents(fill);
    return;
  }
  const PdfObject* object = FindResource("Pattern", last->GetString());
  if (!object) return;
  // A pattern is a dictionary when it is a shading pattern and a stream when it is a tiling
  // pattern; other types cannot be loaded.
  if (object->type() != kPdfDictionary && object->type() != kPdfStream) {
    resource_missing_ = true;
    return;
  }
  DocResourceCache* cache = DocResourceCache::Of(document_);
  PdfPattern* pattern = cache ? cache->GetPattern(object, false) : nullptr;
  if (!pattern) return;
  // The pattern name takes one operand, hence the minus one here and the shifted index below. For
  // "0.2 0.4 0.6 /P1 scn" count is 3, and indices 3, 2 and 1 give 0.2, 0.4 and 0.6.
  const int count = std::min(CountOperands() - 1, kMaxComponents);
  float values[kMaxComponents] = {};
  for (int i = 0; i < count; ++i) values[i] = GetNumber(count - i);
  PdfColorState* state = current_.states.color_state.GetModify();
  PdfColor& color = fill ? state->fill_color : state->stroke_color;
  color.SetPattern(pattern, values, count);
  (fill ? state->fill_rgb : state->stroke_rgb) = PackedRGB(color);
}

// Gray has no operand count check, so a wrong count does not abort the parse as it does for the
// RGB and CMYK operators.
void PdfContentParser::HandleSetFillGray() { SetColor(true, ColorSpaceByName("DeviceGray"), 1); }
void PdfContentParser::HandleSetStrokeGray() { SetColor(false, ColorSpaceByName("DeviceGray"), 1); }

void PdfContentParser::HandleSetFillRGB() {
  if (CheckOperandCount(3)) SetColor(true, ColorSpaceByName("DeviceRGB"), 3);
}

void PdfContentParser::HandleSetStrokeRGB() {
  if (CheckOperandCount(3)) SetColor(false, ColorSpaceByName("DeviceRGB"), 3);
}

void PdfContentParser::HandleSetFillCMYK() {
  if (CheckOperandCount(4)) SetColor(true, ColorSpaceByName("DeviceCMYK"), 4);
}

void PdfContentParser::HandleSetStrokeCMYK() {
  if (CheckOperandCount(4)) SetColor(false, ColorSpaceByName("DeviceCMYK"), 4);
}

void PdfContentParser::HandleSetFillColorSpace() { SetColorSpace(true); }
void PdfContentParser::HandleSetStrokeColorSpace() { SetColorSpace(false); }
void PdfContentParser::HandleSetFillColor() { SetColorComponents(true); }
void PdfContentParser::HandleSetStrokeColor() { SetColorComponents(false); }
void PdfContentParser::HandleSetFillColorN() { SetColorOrPattern(true); }
void PdfContentParser::HandleSetStrokeColorN() { SetColorOrPattern(false); }

// Marked content.

void PdfContentParser::HandleBeginMarkedContentProps() {
  // The begin and end handlers test the same option, so with marks switched off neither side
  // touches the list.
  if (!options_.marked_content) return;
  const ByteString tag = GetString(1);
  const PdfObject* properties = GetObject(0);
  if (!properties) return;
  if (const PdfDictionary* direct = properties->AsDictionary()) {
    // The flag records that the dictionary was written in the content itself, in contrast to one
    // found by name in the resources, which is added with false.
    content_marks_.AddMark(tag, direct, true);
    return;
  }
  if (properties->type() != kPdfName) return;
  const PdfObject* named = FindResource("Properties", properties->GetString());
  const PdfDictionary* dict = named ? named->GetDict() : nullptr;
  if (!dict) {
    resource_missing_ = true;
    return;
  }
  content_marks_.AddMark(tag, dict, false);
}

void PdfContentParser::HandleBeginMarkedContent() {
  if (options_.marked_content) content_marks_.AddMark(GetString(0), nullptr, false);
}

void PdfContentParser::HandleEndMarkedContent() {
  if (!options_.marked_content) return;
  // Ending the only open mark releases the whole block, so content outside marks holds no block
  // instead of an empty one.
  if (content_marks_.CountItems() == 1) {
    content_marks_.Release();
  } else {
    content_marks_.RemoveLastMark();
  }
}

// Type 3 glyph metrics.

void PdfContentParser::HandleSetCharWidth() {
  // This operator declares a glyph that sets its own colours. Only the two width values are
  // stored; the other four entries of glyph_data_ keep what they held.
  glyph_colored_ = true;
  glyph_data_[0] = GetNumber(1);
  glyph_data_[1] = GetNumber(0);
}

void PdfContentParser::HandleSetCachedDevice() {
  // This operator declares a glyph that takes the colour of the text. Its six operands are stored
  // as written, two width values followed by the four of the bounding box.
  glyph_colored_ = false;
  for (int i = 0; i < 6; ++i) glyph_data_[i] = GetNumber(5 - i);
}
