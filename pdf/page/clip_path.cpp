#include "pdf/page/clip_path.h"

#include "pdf/page/text_object.h"

PdfClipPath::PdfClipPath(const PdfClipPath& other)
    : paths_(other.paths_), fill_types_(other.fill_types_) {
  texts_.reserve(other.texts_.size());
  for (PdfTextObject* text : other.texts_) {
    texts_.push_back(text ? static_cast<PdfTextObject*>(PdfPageObject::Clone(text)) : nullptr);
  }
}

PdfClipPath::~PdfClipPath() {
  for (PdfTextObject* text : texts_) delete text;
}

FloatRect PdfClipPath::GetBoundingBox() const {
  FloatRect box;
  bool has_box = false;
  for (const PathRef& path : paths_) {
    const FloatRect path_box = path.IsNull() ? FloatRect() : path.GetObject()->GetBoundingBox();
    if (has_box) {
      box.Intersect(path_box);
    } else {
      box = path_box;
      has_box = true;
    }
  }
  FloatRect group;
  bool in_group = false;
  for (const PdfTextObject* text : texts_) {
    if (text) {
      const FloatRect text_box(text->GetBBox(nullptr));
      if (in_group) {
        group.Union(text_box);
      } else {
        group = text_box;
        in_group = true;
      }
      continue;
    }
    if (!in_group) continue;
    if (has_box) {
      box.Intersect(group);
    } else {
      box = group;
      has_box = true;
    }
    in_group = false;
  }
  return box;
}

void ClipPathRef::AppendPath(const PathRef& path, uint8_t fill_type, bool merge) {
  PdfClipPath* clip = GetModify();
  if (merge && !clip->paths_.empty() && !path.IsNull()) {
    const PathRef& last = clip->paths_.back();
    if (!last.IsNull() && last.GetObject()->IsRect() &&
        last.GetObject()->GetBoundingBox().Contains(path.GetObject()->GetBoundingBox())) {
      clip->paths_.pop_back();
      clip->fill_types_.pop_back();
    }
  }
  clip->paths_.push_back(path);
  clip->fill_types_.push_back(fill_type);
}

void ClipPathRef::AppendTexts(PdfTextObject* const* objects, int count) {
  PdfClipPath* clip = GetModify();
  clip->texts_.insert(clip->texts_.end(), objects, objects + count);
  clip->texts_.push_back(nullptr);
}

void ClipPathRef::Transform(const Matrix& matrix) {
  PdfClipPath* clip = GetModify();
  for (PathRef& path : clip->paths_) {
    if (!path.IsNull()) path.GetModify()->Transform(&matrix);
  }
  for (PdfTextObject* text : clip->texts_) {
    if (text) text->Transform(matrix);
  }
}
