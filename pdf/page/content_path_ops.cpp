// Path construction and painting, and the fast path that reads a run of
// path operators after "m" without going through the operand stack.
#include <algorithm>

#include "pdf/page/content_parser.h"
#include "pdf/page/content_syntax_parser.h"
#include "pdf/page/object_holder.h"
#include "pdf/page/path_object.h"

namespace {

// One flag for the whole process, read by HandleMoveTo after each "m". When it is off, "l", "c",
// "re" and the rest reach their own handlers, which build the same points through AddPoint,
// AddRect and ClosePath.
bool g_fast_path_enabled = true;

// The operators the fast path applies itself.
bool IsPathKeyword(ByteStringView word) {
  return word == "m" || word == "l" || word == "c" || word == "v" || word == "y" || word == "h" ||
         word == "re";
}

// Path operators need at most this many numbers.
constexpr int kMaxPathNumbers = 6;

// The last numbers written before an operator, as the operand stack gives
// them: Top(0) is the last one, and places not written read 0.
class PathNumbers {
 public:
  // Keeps the pointer and copies nothing, so the array must outlive this object.
  PathNumbers(const float* numbers, int count) : numbers_(numbers), count_(count) {}
  // Counts from the end, so surplus leading numbers are ignored. With 10 20 written, Top(0) is 20,
  // Top(1) is 10 and Top(2) is 0.
  float Top(int index) const { return index < count_ ? numbers_[count_ - 1 - index] : 0; }

 private:
  const float* numbers_;
  int count_;
};

}  // namespace

void PdfContentParser::SetFastPathEnabled(bool enabled) { g_fast_path_enabled = enabled; }

// The current point moves even when the point itself is then dropped. A kept path therefore always
// begins with a move, which PaintPath relies on when it counts points.
void PdfContentParser::AddPoint(float x, float y, int32_t flag) {
  path_current_x_ = x;
  path_current_y_ = y;
  if (flag == kPointMoveTo) {
    path_start_x_ = x;
    path_start_y_ = y;
    // Moves in a row collapse into the last one: "1 1 m 5 5 m" leaves the single point (5, 5).
    if (!path_points_.empty() && path_points_.back().flag == kPointMoveTo) {
      path_points_.back() = PathPoint{x, y, flag};
      return;
    }
  } else if (path_points_.empty()) {
    // A line or curve with no move before it has nothing to start from and adds no point.
    return;
  }
  // The vector grows geometrically: a path of a million points is built in
  // linear time.
  path_points_.push_back(PathPoint{x, y, flag});
}

// Builds five points, the last one back on the first corner and flagged as closing. For 10 20 30
// 40 they are (10, 20), (40, 20), (40, 60), (10, 60) and (10, 20). The current point ends at the
// start, so a following "h" adds no further line.
void PdfContentParser::AddRect(float x, float y, float w, float h) {
  AddPoint(x, y, kPointMoveTo);
  AddPoint(x + w, y, kPointLineTo);
  AddPoint(x + w, y + h, kPointLineTo);
  AddPoint(x, y + h, kPointLineTo);
  AddPoint(x, y, kPointLineTo | kPointClose);
}

void PdfContentParser::ClosePath() {
  if (path_points_.empty()) return;
  if (path_current_x_ == path_start_x_ && path_current_y_ == path_start_y_) {
    // A lone move must keep its plain flag: AddPoint and PaintPath recognise a move by comparing
    // the flag for equality, and a close bit would make both miss it.
    if (path_points_.back().flag != kPointMoveTo) path_points_.back().flag |= kPointClose;
    return;
  }
  AddPoint(path_start_x_, path_start_y_, kPointLineTo | kPointClose);
}

// Takes the numbers in written order and serves both the fast path and the curve and rectangle
// handlers, so the two routes give the same points. Returns false, with the path untouched, for a
// word that is no path operator.
bool PdfContentParser::ApplyPathOperator(ByteStringView keyword, const float* numbers, int count) {
  const PathNumbers n(numbers, count);
  if (keyword == "m") {
    AddPoint(n.Top(1), n.Top(0), kPointMoveTo);
  } else if (keyword == "l") {
    AddPoint(n.Top(1), n.Top(0), kPointLineTo);
  } else if (keyword == "c") {
    AddPoint(n.Top(5), n.Top(4), kPointBezier);
    AddPoint(n.Top(3), n.Top(2), kPointBezier);
    AddPoint(n.Top(1), n.Top(0), kPointBezier);
  } else if (keyword == "v") {
    // The current point serves as the first control point, so it has to be read before the next
    // two calls move it.
    AddPoint(path_current_x_, path_current_y_, kPointBezier);
    AddPoint(n.Top(3), n.Top(2), kPointBezier);
    AddPoint(n.Top(1), n.Top(0), kPointBezier);
  } else if (keyword == "y") {
    AddPoint(n.Top(3), n.Top(2), kPointBezier);
    // The end point is added twice: once as the second control point, once as the end of the
    // curve.
    AddPoint(n.Top(1), n.Top(0), kPointBezier);
    AddPoint(n.Top(1), n.Top(0), kPointBezier);
  } else if (keyword == "re") {
    AddRect(n.Top(3), n.Top(2), n.Top(1), n.Top(0));
  } else if (keyword == "h") {
    ClosePath();
  } else {
    return false;
  }
  return true;
}

// A wrong count marks the parse as aborted, and the calling handler must then return without
// applying its operator.
bool PdfContentParser::CheckOperandCount(int count) {
  if (CountOperands() == count) return true;
  aborted_ = true;
  return false;
}

// Reads the path operators that follow "m" straight from the reader. Each is
// applied only where the operand stack would give it the same operands and
// the same count check; anything else ends the run, and the main loop reads
// on from the end of the last operator applied.
void PdfContentParser::ReadPathFastPath() {
  float numbers[kMaxPathNumbers];
  int count = 0;
  // Always the position just after the last operator applied. Numbers read beyond it are not yet
  // spent and must be read again if the run ends.
  uint32_t resume = syntax_->GetPosition();
  for (;;) {
    const PdfContentSyntaxParser::ElementKind kind = syntax_->GetNextElement();
    if (kind == PdfContentSyntaxParser::kNumber) {
      bool is_integer = false;
      NumberValue value;
      ParseNumber(syntax_->GetWord(), &is_integer, &value);
      // When the buffer is full the oldest number drops out: after 1 to 7 it holds 2 to 7. The
      // count falls to 5 here and returns to 6 on the next line.
      if (count == kMaxPathNumbers) std::copy(numbers + 1, numbers + count--, numbers);
      numbers[count++] = is_integer ? static_cast<float>(value.integer) : value.real;
      continue;
    }
    if (kind != PdfContentSyntaxParser::kKeyword) break;
    const ByteStringView word = syntax_->GetWord();
    if (!IsPathKeyword(word)) break;
    // "m" and "l" abort on a wrong count: leave that to the main loop.
    if ((word == "m" || word == "l") && count != 2) break;
    // In text-only mode the operators are still read and consumed here, but no points are built.
    if (!options_.text_only) ApplyPathOperator(word, numbers, count);
    count = 0;
    resume = syntax_->GetPosition();
  }
  // For "10 20 l 30 40 f" after the move, the line is applied, "f" ends the run, and the main loop
  // starts again at 30.
  syntax_->SetPosition(resume);
}

// Ends the current path: the points and the pending clip are both used up here, whether or not
// anything is painted.
void PdfContentParser::PaintPath(int32_t fill, bool stroke) {
  const int count = static_cast<int>(path_points_.size());
  const uint8_t clip = pending_clip_;
  pending_clip_ = 0;
  // Fewer than two points paint nothing. A clip on a lone point still counts, as a rectangle of no
  // size, while a clip on an empty path leaves the clip path as it was.
  if (count < 2) {
    if (count == 1 && clip) {
      PathRef empty;
      empty.GetModify()->AppendRect(0, 0, 0, 0);
      current_.states.clip_path.AppendPath(empty, kClipNonZero, true);
    }
    path_points_.clear();
    return;
  }
  // A trailing move starts a subpath that never got a segment, so it is left out: move, line,
  // line, move keeps 3 of 4 points. At least two points remain, because the first is a move and
  // two moves never stand side by side.
  const int kept = path_points_.back().flag == kPointMoveTo ? count - 1 : count;
  PathRef path;
  PointPath* points = path.GetModify();
  points->SetPointCount(kept);
  std::copy(path_points_.begin(), path_points_.begin() + kept, points->GetPoints());
  path_points_.clear();
  const Matrix matrix = ObjectMatrix();
  if (fill || stroke) {
    auto* object = new PdfPathObject();
    if (!object) FatalOutOfMemory("path object");
    object->path = path;
    object->fill_type = fill;
    object->stroke = stroke;
    object->matrix = matrix;
    CopyStates(object, true, false, true);
    object->CalcBoundingBox();
    AppendObject(object);
  }
  if (clip) {
    const bool identity = matrix.a == 1 && matrix.b == 0 && matrix.c == 0 && matrix.d == 1 &&
                          matrix.e == 0 && matrix.f == 0;
    // The path object carries its matrix beside untransformed points, but the clip path has no
    // matrix of its own here, so the points are transformed before they are appended.
    if (!identity) path.GetModify()->Transform(&matrix);
    // Comes after CopyStates, so the object painted by this same operator is not limited by the
    // new clip; it applies to what follows.
    current_.states.clip_path.AppendPath(path, clip, true);
  }
}

void PdfContentParser::HandleMoveTo() {
  if (!CheckOperandCount(2)) return;
  if (!options_.text_only) AddPoint(GetNumber(1), GetNumber(0), kPointMoveTo);
  if (g_fast_path_enabled) ReadPathFastPath();
}

void PdfContentParser::HandleLineTo() {
  // The count is checked before the text-only test, so a wrong count aborts the parse in that mode
  // too.
  if (!CheckOperandCount(2) || options_.text_only) return;
  AddPoint(GetNumber(1), GetNumber(0), kPointLineTo);
}

namespace {

// The last path numbers of the stack in written order.
int CollectPathNumbers(const PdfContentParser& parser, float* numbers) {
  // Entries past the returned count stay unset. That is fine because PathNumbers gives 0 for them
  // without reading the array.
  const int count = std::min(parser.CountOperands(), kMaxPathNumbers);
  for (int i = 0; i < count; ++i) numbers[i] = parser.GetNumber(count - 1 - i);
  return count;
}

}  // namespace

void PdfContentParser::HandleCurveTo123() {
  if (options_.text_only) return;
  float numbers[kMaxPathNumbers];
  ApplyPathOperator("c", numbers, CollectPathNumbers(*this, numbers));
}

void PdfContentParser::HandleCurveTo23() {
  if (options_.text_only) return;
  float numbers[kMaxPathNumbers];
  ApplyPathOperator("v", numbers, CollectPathNumbers(*this, numbers));
}

void PdfContentParser::HandleCurveTo13() {
  if (options_.text_only) return;
  float numbers[kMaxPathNumbers];
  ApplyPathOperator("y", numbers, CollectPathNumbers(*this, numbers));
}

void PdfContentParser::HandleRectangle() {
  if (options_.text_only) return;
  float numbers[kMaxPathNumbers];
  ApplyPathOperator("re", numbers, CollectPathNumbers(*this, numbers));
}

void PdfContentParser::HandleClosePath() {
  if (!options_.text_only) ClosePath();
}

void PdfContentParser::HandleFillStrokePath() {
  if (!options_.text_only) PaintPath(kFillNonZero, true);
}

void PdfContentParser::HandleEOFillStrokePath() {
  if (!options_.text_only) PaintPath(kFillEvenOdd, true);
}

void PdfContentParser::HandleCloseFillStrokePath() {
  if (options_.text_only) return;
  ClosePath();
  PaintPath(kFillNonZero, true);
}

void PdfContentParser::HandleCloseEOFillStrokePath() {
  if (options_.text_only) return;
  if (!path_points_.empty()) AddPoint(path_start_x_, path_start_y_, kPointLineTo | kPointClose);
  PaintPath(kFillEvenOdd, true);
}

void PdfContentParser::HandleFillPath() {
  if (!options_.text_only) PaintPath(kFillNonZero, false);
}

void PdfContentParser::HandleEOFillPath() {
  if (!options_.text_only) PaintPath(kFillEvenOdd, false);
}

void PdfContentParser::HandleStrokePath() {
  if (!options_.text_only) PaintPath(kNoFill, true);
}

void PdfContentParser::HandleCloseStrokePath() {
  if (options_.text_only) return;
  ClosePath();
  PaintPath(kNoFill, true);
}

// Paints nothing but still ends the path and applies a clip set by "W" or "W*", as in "W n".
void PdfContentParser::HandleEndPath() {
  if (!options_.text_only) PaintPath(kNoFill, false);
}

// Only records the rule; the next painting operator applies it to the path in PaintPath.
void PdfContentParser::HandleClip() { pending_clip_ = kClipNonZero; }

void PdfContentParser::HandleEOClip() { pending_clip_ = kClipEvenOdd; }
