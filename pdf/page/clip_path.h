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
  // Shares the paths and the text objects.
  PdfClipPath(const PdfClipPath& other) = default;
  PdfClipPath& operator=(const PdfClipPath&) = delete;

  int CountPaths() const { return path_count_; }
  const PathRef& GetPath(int index) const { return paths_.GetObject()->paths[index]; }
  uint8_t GetFillType(int index) const { return paths_.GetObject()->fill_types[index]; }
  int CountTexts() const { return text_count_; }
  // Null entries close a group.
  const PdfTextObject* GetText(int index) const { return texts_.GetObject()->texts[index]; }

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
  struct TextList {
    TextList() = default;
    // Clones the entries.
    TextList(const TextList& other);
    TextList& operator=(const TextList&) = delete;
    ~TextList();
    // Clones the first `count` entries to the end.
    void AppendClones(const TextList& other, size_t count);
    // Deletes the entries from `count` on.
    void Truncate(size_t count);

    Entries<PdfTextObject*> texts;  // owned
  };
  // Paths and texts only grow at the end, so clips copied from one another
  // share one list of each, each clip seeing its first `path_count_` and
  // `text_count_` entries: a page object keeps its clip while the state's
  // clip grows past it, without a copy. A list is copied only when a clip
  // that does not end it changes.
  PathList* PathsToAppend();
  PathList* PathsToModify();
  TextList* TextsToAppend();
  TextList* TextsToModify();

  SharedRef<PathList> paths_;
  int path_count_ = 0;
  SharedRef<TextList> texts_;
  int text_count_ = 0;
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
