/*
 * Turns a page dictionary into the geometry and flags that the rest of the page model reads. Load
 * stores the dictionary first, because LoadBox and LoadTransparencyGroup read it from the member.
 * It then takes the resources and rotation, each possibly inherited from a Parent, and derives the
 * size and matrix from the box. The render cache comes from the render module and is handed back
 * to it in the destructor.
 */
#include "pdf/page/page.h"

#include <cmath>

#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/page/render_module.h"

namespace {

const FloatRect kDefaultBox(0, 612, 0, 792);
constexpr float kNoDictionarySize = 100;

// Four finite numbers [left bottom right top], normalised; false for
// anything else.
bool ReadBox(const PdfObject* object, FloatRect& box) {
  const PdfArray* array = object ? object->AsArray() : nullptr;
  if (!array || array->GetCount() != 4) return false;
  for (uint32_t i = 0; i < 4; ++i) {
    const PdfObject* value = FollowReferences(array->GetElement(i));
    if (!value || value->type() != kPdfNumber || !std::isfinite(value->GetNumber())) return false;
  }
  box = array->GetRect();
  box.Normalize();
  return true;
}

RenderModule* CurrentRenderModule() {
  ModuleManager* modules = ModuleManager::Get();
  return modules ? dynamic_cast<RenderModule*>(modules->GetRenderModule()) : nullptr;
}

}  // namespace

PdfPage::PdfPage() : PdfPageObjectHolder(true) { InitializeCriticalSection(&lock_); }

PdfPage::~PdfPage() {
  if (render_cache_) {
    if (RenderModule* render = CurrentRenderModule()) render->DestroyPageCache(render_cache_);
  }
  DeleteCriticalSection(&lock_);
}

void PdfPage::Load(PdfDocument* document, PdfDictionary* page_dict, bool with_render_cache) {
  document_ = document;
  dict_ = page_dict;
  // A second Load keeps the cache it has. The render module is given the page before its box and
  // resources are read, so making a cache must not depend on them.
  if (with_render_cache && !render_cache_) {
    if (RenderModule* render = CurrentRenderModule()) render_cache_ = render->CreatePageCache(this);
  }
  // Without a dictionary the page is 100 x 100, and its box, matrix and transparency flags are
  // left as they were.
  if (!dict_) {
    resources_ = nullptr;
    page_width_ = page_height_ = kNoDictionarySize;
    return;
  }
  const PdfObject* resources = GetInheritedAttribute(dict_, "Resources");
  resources_ = resources ? resources->AsDictionary() : nullptr;
  inherited_resources_ = resources_;

  const PdfObject* rotate = GetInheritedAttribute(dict_, "Rotate");
  // Counts quarter turns: 450 gives 5 and then 1, and an angle between quarters is cut towards
  // zero. The remainder keeps its sign in C++, so -90 gives -1, which becomes 3 below.
  int rotation = rotate ? rotate->GetInteger() / 90 % 4 : 0;
  if (rotation < 0) rotation += 4;

  LoadBox();
  const float width = box_.right - box_.left;
  const float height = box_.top - box_.bottom;
  const bool sideways = rotation % 2 != 0;
  page_width_ = sideways ? height : width;
  page_height_ = sideways ? width : height;
  // Each matrix turns the box and moves its corner to the origin. For one turn of a 612 x 792 box
  // at 0, 0, the corner 612, 0 goes to 0, 0 and the corner 0, 792 to 792, 612, matching the
  // swapped size.
  switch (rotation) {
    case 0:
      page_matrix_.Set(1, 0, 0, 1, -box_.left, -box_.bottom);
      break;
    case 1:
      page_matrix_.Set(0, -1, 1, 0, -box_.bottom, box_.right);
      break;
    case 2:
      page_matrix_.Set(-1, 0, 0, -1, box_.right, box_.top);
      break;
    default:
      page_matrix_.Set(0, 1, -1, 0, box_.top, -box_.left);
      break;
  }
  // Plain assignment clears the bits of an earlier Load; a page counts as isolated even when its
  // group does not say so.
  transparency_ = kTransparencyIsolated;
  LoadTransparencyGroup();
}

void PdfPage::LoadBox() {
  FloatRect media_box = kDefaultBox;
  const bool has_media_box = ReadBox(GetInheritedAttribute(dict_, "MediaBox"), media_box);
  if (!ReadBox(GetInheritedAttribute(dict_, "CropBox"), box_)) {
    box_ = has_media_box ? media_box : kDefaultBox;
  }
  // Without a MediaBox the default still limits the CropBox: [0 0 700 700] is cut to 612 wide and
  // 700 high.
  box_.Intersect(media_box);
}
