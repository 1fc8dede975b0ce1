/*
 * Turns a holder's list of page objects into PDF operators and stores the result as stream data.
 * For each object the clip is settled first, then the text block is opened or closed, then come
 * state changes and marks, and last the object's own operators. The state references and the line
 * position remember what the output has set so far, so they must change together with the
 * operators written, above all at Q and BT, which reset values in the reader too.
 */
#include "pdf/page/content_generator.h"

#include <cmath>

#include "base/pdf_escapes.h"
#include "base/text_buf.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/content_number.h"
#include "pdf/page/form.h"
#include "pdf/page/form_object.h"
#include "pdf/page/image_object.h"
#include "pdf/page/path_object.h"
#include "pdf/page/pdf_font.h"
#include "pdf/page/pdf_image.h"
#include "pdf/page/pdf_pattern.h"
#include "pdf/page/shading_object.h"
#include "pdf/page/text_object.h"

namespace {

constexpr int32_t kOutputGrowStep = 10240;

TextBuf& operator<<(TextBuf& buffer, const Matrix& m) {
  return buffer << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.e << " " << m.f;
}

bool IsIdentity(const Matrix& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

// False for a singular matrix, whose inverse would hold infinities.
bool Invert(const Matrix& m, Matrix& inverse) {
  inverse.SetInverse(m);
  return std::isfinite(inverse.a) && std::isfinite(inverse.b) && std::isfinite(inverse.c) &&
         std::isfinite(inverse.d) && std::isfinite(inverse.e) && std::isfinite(inverse.f);
}

void WritePoint(TextBuf& buffer, const PathPoint& point) { buffer << point.x << " " << point.y; }

// The points of a path, as a rectangle when it is an axis-aligned one.
void WritePath(TextBuf& buffer, const PointPath& path) {
  const PathPoint* points = path.GetPoints();
  const int count = path.GetPointCount();
  if (path.IsRect()) {
    // Points 0 and 2 are opposite corners: (10, 20) and (110, 70) give "10 20 100 50 re". Width or
    // height may come out negative.
    buffer << points[0].x << " " << points[0].y << " " << points[2].x - points[0].x << " "
           << points[2].y - points[0].y << " re\n";
    return;
  }
  for (int i = 0; i < count; ++i) {
    const PathPoint& point = points[i];
    const bool closes = (point.flag & kPointClose) != 0;
    switch (point.Kind()) {
      case kPointMoveTo:
        WritePoint(buffer, point);
        buffer << " m\n";
        break;
      case kPointLineTo:
        WritePoint(buffer, point);
        buffer << (closes ? " l h\n" : " l\n");
        break;
      case kPointBezier:
        // A curve needs all three of its points; a cut-off one is left out.
        if (i + 2 >= count) return;
        WritePoint(buffer, point);
        buffer << " ";
        WritePoint(buffer, points[i + 1]);
        buffer << " ";
        WritePoint(buffer, points[i + 2]);
        // A curve's close flag is read from its end point, the third of the points taken here.
        buffer << ((points[i + 2].flag & kPointClose) ? " c h\n" : " c\n");
        i += 2;
        break;
      default:
        break;
    }
  }
}

// A matrix that maps the unit square onto a line or a point, or that holds
// numbers no content can carry.
bool IsDegenerate(const Matrix& m) {
  const bool finite = std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) &&
                      std::isfinite(m.d) && std::isfinite(m.e) && std::isfinite(m.f);
  return !finite || (m.a == 0 && m.b == 0) || (m.c == 0 && m.d == 0);
}

void WriteName(TextBuf& buffer, const ByteString& name) {
  buffer << "/" << EncodePdfName(name).AsView();
}

// "q", the matrix, the named resource and its operator; nothing without a
// name.
void WritePlacement(TextBuf& buffer, const Matrix& matrix, const ByteString& name,
                    const char* operator_and_restore) {
  if (name.IsEmpty()) return;
  buffer << "q " << matrix << " cm ";
  WriteName(buffer, name);
  buffer << operator_and_restore;
}

}  // namespace

PdfContentGenerator::PdfContentGenerator(PdfPageObjectHolder* holder) : holder_(holder) {
  is_form_ = holder && holder->GetFormStream() ? 1 : 0;
  graph_state_.GetModify();
  text_state_.GetModify();
  general_state_.GetModify();
  color_state_.GetModify();
}

bool PdfContentGenerator::GenerateContent() {
  if (!holder_) return false;
  TextBuf buffer;
  buffer.EstimateSize(0, kOutputGrowStep);
  if (is_form_) {
    const PdfDictionary* dict = holder_->GetDict();
    // Drawing a form applies its Matrix, so the inverse in front cancels it: a Matrix of 2 0 0 2
    // 10 0 gives 0.5 0 0 0.5 -5 0.
    Matrix inverse;
    // A Matrix that cannot be inverted leaves the form's space as it is.
    if (Invert(dict ? dict->GetMatrix("Matrix") : Matrix(), inverse)) buffer << inverse << " cm ";
    buffer << "q ";
  }
  WriteObjects(buffer);
  if (is_form_) buffer << "Q";
  PdfStream* stream = holder_->GetFormStream();
  if (!is_form_) {
    PdfDocument* document = holder_->GetDocument();
    PdfDictionary* page = holder_->GetDict();
    stream = document && page ? document->SetPageContents(page) : nullptr;
  }
  if (!stream) return false;
  // Read before DetachBuffer, because the order in which call arguments are evaluated is not
  // fixed.
  const uint32_t size = static_cast<uint32_t>(buffer.GetSize());
  // The stream keeps the content until the file is written: not the room
  // left by the grow step, which would cost every page of a long document.
  buffer.ShrinkToSize();
  // SetData comes first in the test, so the content is stored even when a resource ran out of
  // memory; the result then still reports failure.
  return stream->SetData(buffer.DetachBuffer(), size, false, true) && !out_of_memory_;
}

void PdfContentGenerator::WriteObjects(TextBuf& buffer) {
  if (!holder_) return;
  for (PtrList::Node* node = holder_->GetObjectList().GetHeadPosition(); node; node = node->next) {
    const auto* object = static_cast<const PdfPageObject*>(node->data);
    if (!object) continue;
    // Has to come before the text test below, as it may end the open text block and clear
    // last_kind_. Two text objects under different clips thus give ET, Q q with the new clip, then
    // a fresh BT.
    WriteClipPath(buffer, object->states.clip_path);
    const int32_t kind = object->GetKind();
    if (last_kind_ == kTextObject && kind != kTextObject) {
      buffer << "ET\n";
      in_text_ = false;
    } else if (last_kind_ != kTextObject && kind == kTextObject) {
      BeginText(buffer);
    }
    last_kind_ = kind;
    WriteObject(buffer, *object, false);
  }
  for (int i = content_marks_.CountItems(); i > 0; --i) buffer << "EMC ";
  content_marks_.Release();
  if (last_kind_ == kTextObject) buffer << "ET\n";
  last_kind_ = 0;
  in_text_ = false;
  // The q of the last clip closes here, so that q and Q balance.
  if (!clip_path_.IsNull()) buffer << "Q ";
  clip_path_.Release();
}

// BT sets the text and line matrices to identity, so the remembered line position and matrix
// follow. The matrix kept here has no offset; WriteText expresses that through TD.
void PdfContentGenerator::BeginText(TextBuf& buffer) {
  buffer << "BT\n";
  in_text_ = true;
  line_x_ = line_y_ = 0;
  if (!text_state_.IsNull()) {
    float* matrix = text_state_.GetModify()->matrix;
    matrix[0] = matrix[3] = 1;
    matrix[1] = matrix[2] = 0;
  }
}

// Goes with the Q of a clip: that operator takes the reader back to the state before the matching
// q, so the remembered values no longer hold. Content marks stay, as q and Q do not touch them.
void PdfContentGenerator::DropStates() {
  clip_path_.Release();
  graph_state_.Release();
  color_state_.Release();
  text_state_.Release();
  general_state_.Release();
}

// Each clip stands inside its own q, because W can only narrow the clipping area and it takes a Q
// to widen it again. An equal clip writes nothing, which lets neighbouring texts share a BT block.
void PdfContentGenerator::WriteClipPath(TextBuf& buffer, const ClipPathRef& clip) {
  if (clip == clip_path_) return;
  // q and Q are not allowed between BT and ET. With last_kind_ at 0, WriteObjects opens a new
  // block for the next text.
  if (last_kind_ == kTextObject) {
    buffer << "ET\n";
    last_kind_ = 0;
    in_text_ = false;
  }
  if (clip.IsNull()) {
    buffer << "Q ";
    DropStates();
    return;
  }
  if (!clip_path_.IsNull()) {
    buffer << "Q q ";
    DropStates();
  } else {
    // No states are dropped here, since a q alone keeps the values in force.
    buffer << "q ";
  }
  const PdfClipPath* paths = clip.GetObject();
  for (int i = 0; i < paths->CountPaths(); ++i) {
    const PointPath* path = paths->GetPath(i).GetObject();
    // An empty path still clips: a bare point encloses no area, so nothing shows through it.
    // Leaving it out would lift that clip.
    if (!path || path->GetPointCount() == 0) {
      buffer << "0 0 m W n ";
      continue;
    }
    WritePath(buffer, *path);
    buffer << (paths->GetFillType(i) == kClipNonZero ? "W n\n" : "W* n\n");
  }
  if (paths->CountTexts() > 0) WriteClipTexts(buffer, *paths);
  clip_path_ = clip;
}

// Null entries divide the texts into groups. The glyphs of one BT block join into one clip, which
// takes effect at ET and narrows the clip before it. Texts A, B, null, C give BT A B ET BT C ET; a
// second null in a row writes nothing.
void PdfContentGenerator::WriteClipTexts(TextBuf& buffer, const PdfClipPath& clip) {
  BeginText(buffer);
  buffer << "7 Tr ";
  bool open = true;
  const int count = clip.CountTexts();
  for (int i = 0; i < count; ++i) {
    const PdfTextObject* text = clip.GetText(i);
    if (text) {
      if (!open) BeginText(buffer);
      open = true;
      WriteObject(buffer, *text, true);
      continue;
    }
    if (open) buffer << "ET\n";
    open = false;
  }
  if (open) buffer << "ET\n";
  in_text_ = false;
  // The text mode outlives ET, so 7, which adds glyphs to the clip, is noted as the mode in force
  // for the texts that follow.
  text_state_.GetModify()->text_mode = 7;
}

void PdfContentGenerator::WriteObject(TextBuf& buffer, const PdfPageObject& object,
                                      bool clip_writing) {
  WriteColorState(buffer, object.states.color_state);
  WriteGraphState(buffer, object.states.graph_state);
  WriteTextState(buffer, object.states.text_state, clip_writing);
  WriteGeneralState(buffer, object.states.general_state);
  // Text clips stand in no marked content of their own.
  if (!clip_writing) WriteContentMarks(buffer, object.content_marks);
  WriteBody(buffer, object);
}

// Writes the text as one TJ array. TD moves from the start of the current line and in text space,
// so the position goes through the inverse text matrix and the last line start is subtracted. With
// a matrix that doubles, (100, 50) then (100, 30) become (50, 25) and (50, 15), and the second
// move is 0 -10.
void PdfContentGenerator::WriteText(TextBuf& buffer, const PdfTextObject& text) {
  const int32_t count = text.CountItems();
  const PdfTextState* state = text.states.text_state.GetObject();
  const PdfFont* font = state ? state->font : nullptr;
  // Without a font no code can be written, and a text matrix that cannot be
  // inverted gives no position.
  if (count == 0 || !font) return;
  // The state holds the matrix as a, c, b, d, so the middle two swap places.
  const Matrix text_matrix(state->matrix[0], state->matrix[2], state->matrix[1], state->matrix[3],
                           0, 0);
  Matrix inverse;
  if (!Invert(text_matrix, inverse)) return;
  float x = 0, y = 0;
  inverse.Transform(text.GetPosX(), text.GetPosY(), x, y);
  buffer << x - line_x_ << " " << y - line_y_ << " TD";
  line_x_ = x;
  line_y_ = y;
  buffer << "[";
  TextBuf pending;
  bool after_number = false;
  auto flush = [&] {
    if (pending.GetSize() == 0) return;
    buffer << EncodePdfString(ByteString(pending.GetBuffer(), pending.GetSize()), false).AsView();
    // DetachBuffer hands the memory over, so it is freed here, once the string has been written.
    MemFree(pending.DetachBuffer());
    after_number = false;
  };
  const float* positions = text.GetPositions();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t code = text.GetCode(i);
    if (code != PdfTextObject::kKerningMark) {
      char bytes[4];
      const int32_t size = font->AppendChar(bytes, code);
      if (size > 0 && size <= 4) pending.AppendBlock(bytes, size);
      continue;
    }
    flush();
    if (i == 0 || !positions) continue;
    // Two numbers in a row need a blank between them.
    if (after_number) buffer << " ";
    // Positions start at the second item, hence i - 1. Codes A and B, a mark with -120 and code C
    // give [(AB)-120(C)]: the mark is item 2 and its number positions[1].
    buffer << positions[i - 1];
    after_number = true;
  }
  flush();
  buffer << "]TJ\n";
}

void PdfContentGenerator::WritePathObject(TextBuf& buffer, const PdfPathObject& object) {
  const PointPath* path = object.path.GetObject();
  if (!path || path->GetPointCount() == 0) return;
  // The q and Q enclose nothing but the matrix and the path, so the remembered states stay true
  // afterwards; a bare cm would move later objects too.
  const bool own_matrix = !IsIdentity(object.matrix);
  if (own_matrix) buffer << "q " << object.matrix << " cm ";
  WritePath(buffer, *path);
  if (!object.stroke) {
    buffer << (object.fill_type == kFillEvenOdd   ? "f*\n"
               : object.fill_type == kFillNonZero ? "f\n"
                                                  : "n\n");
  } else {
    buffer << (object.fill_type == kFillEvenOdd   ? "B*\n"
               : object.fill_type == kFillNonZero ? "B\n"
                                                  : "S\n");
  }
  if (own_matrix) buffer << "Q ";
}

// The kind alone decides the cast, so it must agree with the object's class. Images, shadings and
// forms are placed by a matrix within their own q and Q, which keeps it from later objects.
void PdfContentGenerator::WriteBody(TextBuf& buffer, const PdfPageObject& object) {
  switch (object.GetKind()) {
    case kTextObject:
      WriteText(buffer, static_cast<const PdfTextObject&>(object));
      return;
    case kPathObject:
      WritePathObject(buffer, static_cast<const PdfPathObject&>(object));
      return;
    case kImageObject: {
      const auto& image = static_cast<const PdfImageObject&>(object);
      PdfStream* stream = image.GetImage() ? image.GetImage()->GetStream() : nullptr;
      if (!stream || IsDegenerate(image.matrix)) return;
      // Stencil masks paint in the fill colour.
      if (const PdfColorState* colors = object.states.color_state.GetObject()) {
        WriteColor(buffer, colors->fill_color, true);
      }
      WritePlacement(buffer, image.matrix, FindOrAddResource(stream, "XObject"), " Do Q\n");
      return;
    }
    case kShadingObject: {
      const auto& shading = static_cast<const PdfShadingObject&>(object);
      // Listing the shading makes it indirect in its document.
      auto* dict =
          shading.shading ? const_cast<PdfObject*>(shading.shading->GetShadingObject()) : nullptr;
      if (!dict) return;
      WritePlacement(buffer, shading.matrix, FindOrAddResource(dict, "Shading"), " sh Q\n");
      return;
    }
    case kFormObject: {
      const auto& form = static_cast<const PdfFormObject&>(object);
      PdfStream* stream = form.form ? form.form->GetFormStream() : nullptr;
      if (!stream) return;
      WritePlacement(buffer, form.matrix, FindOrAddResource(stream, "XObject"), " Do Q\n");
      return;
    }
    default:
      return;
  }
}
