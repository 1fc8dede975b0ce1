// The state operators of the content generator: each writer compares the
// object's block with the one the content has established and writes only
// what differs (everything when none is established). A null block writes
// nothing and leaves the established state as it is.
#include <cstring>

#include "base/pdf_escapes.h"
#include "base/text_buf.h"
#include "pdf/core/object_text.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/color_space.h"
#include "pdf/page/content_generator.h"
#include "pdf/page/content_number.h"
#include "pdf/page/pdf_pattern.h"

namespace {

// Names can hold characters that PDF syntax gives a meaning, so each one is encoded before it is
// written.
void WriteName(TextBuf& buffer, const ByteString& name) {
  buffer << "/" << EncodePdfName(name).AsView();
}

const char* IntentName(int32_t intent) {
  static const char* const kNames[] = {"RelativeColorimetric", "AbsoluteColorimetric",
                                       "Saturation", "Perceptual"};
  // The table is indexed by the stored value: 0 gives RelativeColorimetric and 3 Perceptual. A
  // value outside the table gives null, and WriteGeneralState then writes no "ri".
  return intent >= 0 && intent < 4 ? kNames[intent] : nullptr;
}

// Only the first dash_count entries are compared; whatever the arrays hold after them has no
// effect on the line.
bool SameDash(const StrokeState& a, const StrokeState& b) {
  if (a.dash_count != b.dash_count || a.dash_phase != b.dash_phase) return false;
  for (int i = 0; i < a.dash_count; ++i) {
    if (a.dash_array[i] != b.dash_array[i]) return false;
  }
  return true;
}

// Decides whether a mark that is already open can stay open.
bool SameMark(const ContentMarkItem& a, const ContentMarkItem& b) {
  if (a.GetTag() != b.GetTag() || a.GetKind() != b.GetKind()) return false;
  switch (a.GetKind()) {
    case kMarkPropertyList:
      // Property lists match only when they are the same object. Two equal lists are taken as
      // different, which at worst closes a mark and opens it again.
      return a.GetDict() == b.GetDict();
    case kMarkDirectDict:
      // Inline dictionaries are compared by content. A mark without its dictionary matches
      // nothing, so it is always written anew.
      return a.GetDict() && a.GetDict()->IsIdentical(b.GetDict());
    case kMarkMcid:
      return a.GetMcid() == b.GetMcid();
    default:
      return true;
  }
}

}  // namespace

void PdfContentGenerator::WriteColorState(TextBuf& buffer, const ColorStateRef& state) {
  // Two references to the same block need no comparison of their values; this is the quick way out
  // for objects that share a state.
  if (state == color_state_ || state.IsNull()) return;
  const PdfColorState* colors = state.GetObject();
  const PdfColorState* current = color_state_.GetObject();
  if (!current || !colors->fill_color.IsEqual(current->fill_color)) {
    WriteColor(buffer, colors->fill_color, true);
  }
  if (!current || !colors->stroke_color.IsEqual(current->stroke_color)) {
    WriteColor(buffer, colors->stroke_color, false);
  }
  color_state_ = state;
}

// Finds each name it needs before it writes the first byte. If a space or pattern cannot be named,
// it returns with the buffer untouched, not with half an operator in it.
void PdfContentGenerator::WriteColor(TextBuf& buffer, const PdfColor& color, bool fill) {
  const PdfColorSpace* space = color.GetColorSpace();
  if (!space || !color.HasValues()) return;
  const ByteString space_name = GetColorSpaceResourceName(color);
  if (space_name.IsEmpty()) return;
  ByteString pattern_name;
  if (space->GetFamily() == kFamilyPattern) {
    const PdfPattern* pattern = color.GetPattern();
    // Listing the pattern makes its object indirect in its document.
    auto* object = pattern ? const_cast<PdfObject*>(pattern->GetPatternObject()) : nullptr;
    if (object) pattern_name = FindOrAddResource(object, "Pattern");
    // A pattern colour without its pattern cannot be named.
    if (pattern_name.IsEmpty()) return;
  }
  WriteName(buffer, space_name);
  buffer << (fill ? " cs " : " CS ");
  if (!pattern_name.IsEmpty()) {
    // A pattern may carry components for its underlying space, and these come before the name:
    // "/Pattern cs 0.5 /KVP1 scn".
    const float* components = color.GetPatternComponents();
    for (int i = 0; components && i < color.GetPatternComponentCount(); ++i) {
      buffer << components[i] << " ";
    }
    WriteName(buffer, pattern_name);
    buffer << " ";
  } else {
    const float* values = color.GetValues();
    // The number of values comes from the colour space, so it agrees with the space named just
    // before.
    for (int i = 0; values && i < space->CountComponents(); ++i) buffer << values[i] << " ";
  }
  buffer << (fill ? "scn " : "SCN ");
}

void PdfContentGenerator::WriteGraphState(TextBuf& buffer, const GraphStateRef& state) {
  if (state == graph_state_ || state.IsNull()) return;
  const StrokeState* stroke = state.GetObject();
  const StrokeState* current = graph_state_.GetObject();
  if (!current || stroke->line_cap != current->line_cap) buffer << stroke->line_cap << " J ";
  // The "d" operator takes array and phase together, so a change in either writes both. Dashes 3
  // and 2 with phase 0 give "[3 2 ] 0 d"; no dashes give "[] 0 d", a solid line.
  if (!current || !SameDash(*stroke, *current)) {
    buffer << "[";
    for (int i = 0; i < stroke->dash_count; ++i) buffer << stroke->dash_array[i] << " ";
    buffer << "] " << stroke->dash_phase << " d ";
  }
  if (!current || stroke->line_join != current->line_join) buffer << stroke->line_join << " j ";
  if (!current || stroke->line_width != current->line_width) {
    buffer << stroke->line_width << " w ";
  }
  if (!current || stroke->miter_limit != current->miter_limit) {
    buffer << stroke->miter_limit << " M ";
  }
  graph_state_ = state;
}

void PdfContentGenerator::WriteTextState(TextBuf& buffer, const TextStateRef& state,
                                         bool clip_writing) {
  if (state == text_state_ || state.IsNull()) return;
  const PdfTextState* text = state.GetObject();
  const PdfTextState* current = text_state_.GetObject();
  // "Tf" sets font and size together, so a change in either writes both. A state without a font
  // writes no "Tf".
  if (text->font &&
      (!current || text->font != current->font || text->font_size != current->font_size)) {
    const ByteString name = GetFontResourceName(*text);
    if (!name.IsEmpty()) {
      WriteName(buffer, name);
      buffer << " " << text->font_size << " Tf ";
    }
  }
  if (!current || text->char_space != current->char_space) buffer << text->char_space << " Tc ";
  if (!current || text->word_space != current->word_space) buffer << text->word_space << " Tw ";
  // "Tm" is allowed only inside a text object, hence the test of in_text_. The matrices are
  // compared byte by byte, so 0 and -0 differ, which costs no more than an extra "Tm".
  if (in_text_ && (!current || std::memcmp(text->matrix, current->matrix, sizeof(text->matrix)))) {
    // The state keeps a, c, b, d.
    buffer << text->matrix[0] << " " << text->matrix[2] << " " << text->matrix[1] << " "
           << text->matrix[3] << " 0 0 Tm ";
    // "Tm" with the offsets 0 0 puts the start of the line back at the origin, and later positions
    // are relative to it, so the tracked line start has to follow.
    line_x_ = line_y_ = 0;
  }
  // While text is being written for clipping, the mode is left to the caller.
  if (!clip_writing && (!current || text->text_mode != current->text_mode)) {
    // Modes 4 to 7 are modes 0 to 3 with clipping added, so 5 is written as 1 and 7 as 3.
    const int32_t mode = text->text_mode;
    // The clipping modes were written as the clip path.
    buffer << (mode >= 4 && mode <= 7 ? mode - 4 : mode) << " Tr ";
  }
  text_state_ = state;
}

void PdfContentGenerator::WriteGeneralState(TextBuf& buffer, const GeneralStateRef& state) {
  if (state == general_state_ || state.IsNull()) return;
  const PdfGeneralState* general = state.GetObject();
  const PdfGeneralState* current = general_state_.GetObject();
  if (!current || general->rendering_intent != current->rendering_intent) {
    if (const char* intent = IntentName(general->rendering_intent)) {
      buffer << "/" << intent << " ri ";
    }
  }
  if (!current || general->flatness != current->flatness) buffer << general->flatness << " i ";
  // Must run before general_state_ is replaced below. ExtGStateName compares with the old block
  // and would otherwise find no difference.
  const ByteString name = ExtGStateName(*general);
  if (!name.IsEmpty()) {
    WriteName(buffer, name);
    buffer << " gs ";
  }
  general_state_ = state;
}

// Marks nest, so only the outermost ones that match in order can stay open; the rest are closed
// and the new ones opened. An empty new list closes every open mark.
void PdfContentGenerator::WriteContentMarks(TextBuf& buffer, const ContentMarkRef& marks) {
  if (marks == content_marks_) return;
  const int current_count = content_marks_.CountItems();
  const int new_count = marks.CountItems();
  int common = 0;
  // The counts are tested first, so the items are read only where both lists have one.
  while (common < current_count && common < new_count &&
         SameMark(content_marks_.GetObject()->items[common], marks.GetObject()->items[common])) {
    ++common;
  }
  // Going from A, B, C to A, D writes "EMC" twice and then opens D. Going from A, B to D, B closes
  // both, because B cannot stay open once A has ended.
  for (int i = current_count; i > common; --i) buffer << "EMC ";
  for (int i = common; i < new_count; ++i) {
    const ContentMarkItem& item = marks.GetObject()->items[i];
    WriteName(buffer, item.GetTag());
    buffer << " ";
    switch (item.GetKind()) {
      case kMarkPropertyList: {
        const ByteString name = FindOrAddResource(item.GetDict(), "Properties");
        // Without a name the mark is still opened, only without its properties. Leaving it out
        // would unbalance the "EMC" operators written later from the item count.
        if (name.IsEmpty()) {
          buffer << "BMC ";
        } else {
          WriteName(buffer, name);
          buffer << " BDC ";
        }
        break;
      }
      case kMarkDirectDict:
        WriteObjectText(buffer, item.GetDict());
        buffer << " BDC ";
        break;
      case kMarkMcid:
        // An item tagged P with number 3 becomes "/P <</MCID 3>> BDC".
        buffer << "<</MCID " << item.GetMcid() << ">> BDC ";
        break;
      default:
        buffer << "BMC ";
        break;
    }
  }
  content_marks_ = marks;
}
