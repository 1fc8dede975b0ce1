// The clip group of the graphics state: the clipping paths in the order
// they were set, each with its rule, and the text objects drawn in a
// clipping render mode, one group per text block (a null entry ends it).
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "graphics/point_path.h"
#include "pdf/page/shared_ref.h"

class PdfTextObject;

using PathRef = SharedRef<PointPath>;

// Clipping rules.
constexpr uint8_t kClipEvenOdd = 1;
constexpr uint8_t kClipNonZero = 2;

class PdfClipPath {
 public:
  PdfClipPath() = default;
  // Shares the paths and clones the text objects.
  PdfClipPath(const PdfClipPath& other);
  PdfClipPath& operator=(const PdfClipPath&) = delete;
  // Deletes the text objects.
  ~PdfClipPath();

  int CountPaths() const { return path_count_; }
  const PathRef& GetPath(int index) const { return paths_.GetObject()->paths[index]; }
  uint8_t GetFillType(int index) const { return paths_.GetObject()->fill_types[index]; }
  int CountTexts() const { return static_cast<int>(texts_.size()); }
  // Null entries close a group.
  PdfTextObject* GetText(int index) const { return texts_[index]; }

  // The paths' boxes intersected, then each text group's box; the zero
  // rectangle for an empty clip.
  FloatRect GetBoundingBox() const;

 private:
  friend class ClipPathRef;
  template <typename T>
  using Entries = std::vector<T, ManagedAllocator<T>>;
  struct PathList {
    Entries<PathRef> paths;
    Entries<uint8_t> fill_types;
  };
  // The paths only grow at the end, so clips copied from one another share
  // one list, each seeing its first `path_count_` entries: a page object
  // keeps its clip while the state's clip grows past it, without a copy.
  // The list is copied only when a clip that does not end it changes.
  PathList* PathsToAppend();
  PathList* PathsToModify();

  SharedRef<PathList> paths_;
  int path_count_ = 0;
  Entries<PdfTextObject*> texts_;  // owned
};

class ClipPathRef : public SharedRef<PdfClipPath> {
 public:
  // With `merge`, a last path that is a rectangle holding the new path's
  // box is dropped first.
  void AppendPath(const PathRef& path, uint8_t fill_type, bool merge);
  // Takes the objects and closes their group.
  void AppendTexts(PdfTextObject* const* objects, int count);
  void Transform(const Matrix& matrix);
};
