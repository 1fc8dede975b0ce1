/*
 * Keeps a path object's bounding box in step with its points, stroke and matrix. Transform ends by
 * recomputing the box; code that changes the public fields directly must call CalcBoundingBox
 * itself.
 */
#include "pdf/page/path_object.h"

void PdfPathObject::Transform(const Matrix& by) {
  if (!path.IsNull()) path.GetModify()->Transform(&by);
  CalcBoundingBox();
}

void PdfPathObject::CalcBoundingBox() {
  const PointPath* points = path.GetObject();
  if (!points) return;
  // A path without its own graph state is stroked with the defaults.
  const StrokeState defaults;
  const StrokeState* stroke_state = states.graph_state.GetObject();
  if (!stroke_state) stroke_state = &defaults;
  const float width = stroke_state->line_width;
  // The stroke is measured before the matrix is applied, so the matrix scales it too: a width of 2
  // under a scale of 3 covers 6.
  FloatRect box = stroke && width != 0
                      ? points->GetStrokeBoundingBox(width, stroke_state->miter_limit)
                      : points->GetBoundingBox();
  matrix.TransformRect(box);
  // A zero width still gets half a unit on each side, added after the matrix so that it is not
  // scaled. A level line at y 5 gets a box from 4.5 to 5.5.
  if (stroke && width == 0) {
    box = FloatRect(box.left - 0.5f, box.right + 0.5f, box.bottom - 0.5f, box.top + 0.5f);
  }
  SetBoxRect(box);
}

void PdfPathObject::CopyKindFrom(const PdfPageObject* source) {
  const auto* other = static_cast<const PdfPathObject*>(source);
  path = other->path;
  fill_type = other->fill_type;
  stroke = other->stroke;
  matrix = other->matrix;
}
