/*
 * Keeps clips cheap to copy: copies share one path list and one text list, and each clip sees only
 * the entries below its own counts. Appending goes through PathsToAppend or TextsToAppend, which
 * reuse a shared list where possible; changing existing entries goes through PathsToModify or
 * TextsToModify, which first make the list this clip's own. The bounding box is computed from the
 * visible entries on each call.
 */
#include "pdf/page/clip_path.h"

#include <algorithm>

#include "pdf/page/text_object.h"

PdfClipPath::TextList::TextList(const TextList& other) {
  AppendClones(other, other.texts.size());
}

PdfClipPath::TextList::~TextList() { Truncate(0); }

void PdfClipPath::TextList::AppendClones(const TextList& other, size_t count) {
  texts.reserve(texts.size() + count);
  for (size_t i = 0; i < count; ++i) {
    const PdfTextObject* text = other.texts[i];
    // Null entries are copied as null, so the groups keep their ends.
    texts.push_back(text ? static_cast<PdfTextObject*>(PdfPageObject::Clone(text)) : nullptr);
  }
}

void PdfClipPath::TextList::Truncate(size_t count) {
  // The list owns raw pointers, so the objects are deleted before resize drops them. A count
  // beyond the size changes nothing.
  for (size_t i = count; i < texts.size(); ++i) delete texts[i];
  texts.resize(std::min(count, texts.size()));
}

FloatRect PdfClipPath::GetBoundingBox() const {
  FloatRect box;
  bool has_box = false;
  for (int i = 0; i < path_count_; ++i) {
    const PathRef& path = GetPath(i);
    const FloatRect path_box = path.IsNull() ? FloatRect() : path.GetObject()->GetBoundingBox();
    if (has_box) {
      box.Intersect(path_box);
    } else {
      box = path_box;
      has_box = true;
    }
  }
  // Texts of one group add up, while groups narrow the box: for A, B, null, C, null the result is
  // the union of A and B, intersected with C. A null with no text before it leaves the box alone.
  FloatRect group;
  bool in_group = false;
  for (int i = 0; i < text_count_; ++i) {
    const PdfTextObject* text = GetText(i);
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

PdfClipPath::PathList* PdfClipPath::PathsToAppend() {
  PathList* list = paths_.GetShared();
  // When this clip sees the list to its end, it can append in place even if others share the list,
  // because they stop at their own counts.
  if (list && list->paths.size() == static_cast<size_t>(path_count_)) return list;
  return PathsToModify();
}

PdfClipPath::PathList* PdfClipPath::PathsToModify() {
  PathList* list = paths_.GetShared();
  if (!list) return paths_.GetModify();
  // A sole owner only cuts off entries past its count, such as those added by a clip since gone.
  // Otherwise the visible part is copied and the other holders keep the old list.
  if (paths_.RefCount() == 1) {
    list->paths.resize(path_count_);
    list->fill_types.resize(path_count_);
    return list;
  }
  SharedRef<PathList> own;
  PathList* copy = own.GetModify();
  copy->paths.assign(list->paths.begin(), list->paths.begin() + path_count_);
  copy->fill_types.assign(list->fill_types.begin(), list->fill_types.begin() + path_count_);
  paths_ = own;
  return copy;
}

PdfClipPath::TextList* PdfClipPath::TextsToAppend() {
  TextList* list = texts_.GetShared();
  if (list && list->texts.size() == static_cast<size_t>(text_count_)) return list;
  return TextsToModify();
}

PdfClipPath::TextList* PdfClipPath::TextsToModify() {
  TextList* list = texts_.GetShared();
  if (!list) return texts_.GetModify();
  if (texts_.RefCount() == 1) {
    list->Truncate(text_count_);
    return list;
  }
  SharedRef<TextList> own;
  TextList* copy = own.GetModify();
  // Texts are owned by their list, so a second list needs clones, not the same pointers.
  copy->AppendClones(*list, text_count_);
  texts_ = own;
  return copy;
}

void ClipPathRef::AppendPath(const PathRef& path, uint8_t fill_type, bool merge) {
  PdfClipPath* clip = GetModify();
  if (merge && clip->path_count_ && !path.IsNull()) {
    const PathRef& last = clip->GetPath(clip->path_count_ - 1);
    // Intersecting with a rectangle that holds the new path's box changes nothing, so the older
    // path can go.
    if (!last.IsNull() && last.GetObject()->IsRect() &&
        last.GetObject()->GetBoundingBox().Contains(path.GetObject()->GetBoundingBox())) {
      // Only the count drops, as other clips may still see the entry. The list is now longer than
      // the count, so PathsToAppend goes on to PathsToModify, which trims or copies it before the
      // push.
      --clip->path_count_;
    }
  }
  PdfClipPath::PathList* list = clip->PathsToAppend();
  list->paths.push_back(path);
  list->fill_types.push_back(fill_type);
  ++clip->path_count_;
}

void ClipPathRef::AppendTexts(PdfTextObject* const* objects, int count) {
  PdfClipPath* clip = GetModify();
  PdfClipPath::TextList* list = clip->TextsToAppend();
  // A text of a clip needs no clip of its own, and holding one would hold
  // the very list the text is in.
  for (int i = 0; i < count; ++i) objects[i]->states.clip_path.Release();
  list->texts.insert(list->texts.end(), objects, objects + count);
  list->texts.push_back(nullptr);
  // The closing null counts as an entry: two texts raise the count by three.
  clip->text_count_ += count + 1;
}

void ClipPathRef::Transform(const Matrix& matrix) {
  PdfClipPath* clip = GetModify();
  if (clip->path_count_) {
    // PathsToModify leaves exactly this clip's entries in the list, so the loop can cover it
    // whole. The paths themselves may still be shared with other lists, hence GetModify on each.
    for (PathRef& path : clip->PathsToModify()->paths) {
      if (!path.IsNull()) path.GetModify()->Transform(&matrix);
    }
  }
  if (clip->text_count_) {
    for (PdfTextObject* text : clip->TextsToModify()->texts) {
      if (text) text->Transform(matrix);
    }
  }
}
