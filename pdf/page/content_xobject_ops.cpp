// "Do" and "sh": images, forms (as objects or flattened into the holder)
// and shadings.
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_stream_accessor.h"
#include "pdf/page/content_parser.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/form.h"
#include "pdf/page/form_object.h"
#include "pdf/page/image_object.h"
#include "pdf/page/mesh_stream_reader.h"
#include "pdf/page/pdf_image.h"
#include "pdf/page/pdf_pattern.h"
#include "pdf/page/shading_object.h"

namespace {

// Shading types from which shadings are meshes of vertices.
constexpr int kFirstMeshShading = 4;

}  // namespace

void PdfContentParser::AddImageObject(PdfImage* image) {
  if (!image) return;
  auto* object = new PdfImageObject();
  // A page model short of an object would be drawn or written without it.
  if (!object) FatalOutOfMemory("image object");
  object->SetImage(image);
  // An image mask is painted in the current fill colour, while other images bring their own
  // colours, hence the flag.
  CopyStates(object, image->IsImageMask(), false, false);
  object->matrix = ObjectMatrix();
  object->CalcBoundingBox();
  AppendObject(object);
}

void PdfContentParser::HandleExecuteXObject() {
  const ByteString name = GetString(0);
  // Drawing the same image again under the same name skips the resource lookup and the cache.
  if (last_image_ && name == last_image_name_) {
    AddImageObject(last_image_);
    return;
  }
  if (options_.text_only) {
    // Only forms can hold text: an XObject known to be no form is not read.
    const PdfDictionary* group = resources_ ? resources_->GetDict("XObject") : nullptr;
    const PdfObject* entry = group ? group->GetElement(name) : nullptr;
    const PdfReference* reference = entry ? entry->AsReference() : nullptr;
    if (!reference) return;
    bool is_form = false;
    // When the document cannot tell what the object is, it is read below like any other.
    if (document_ && document_->IsFormXObject(reference->GetRefObjNum(), is_form) && !is_form) {
      return;
    }
  }
  const PdfObject* object = FindResource("XObject", name);
  PdfStream* stream = object ? object->AsStream() : nullptr;
  if (!stream) {
    resource_missing_ = true;
    return;
  }
  const ByteString subtype =
      stream->GetDict() ? stream->GetDict()->GetString("Subtype") : ByteString();
  if (subtype == "Image") {
    DocResourceCache* cache = DocResourceCache::Of(document_);
    // In text-only mode an image that got past the check above still adds nothing.
    if (options_.text_only || !cache) return;
    PdfImage* image = cache->GetImage(stream);
    AddImageObject(image);
    // Only the cache's images are shared; another image belongs to its object.
    if (cache->IsCachedImage(image)) {
      last_image_name_ = name;
      last_image_ = image;
    }
  } else if (subtype == "Form") {
    if (options_.form_objects) {
      DrawForm(stream);
    } else {
      FlattenForm(stream);
    }
  }
}

// Keeps the form as one object with its own content, unlike FlattenForm, which spills the content
// into the holder.
void PdfContentParser::DrawForm(PdfStream* stream) {
  auto* object = new PdfFormObject();
  if (!object) FatalOutOfMemory("form object");
  object->form = new PdfForm(document_, page_resources_, stream);
  if (!object->form) FatalOutOfMemory("form");
  object->matrix = ObjectMatrix();
  // A form on the chain being parsed, or past the budget, stays empty.
  if (!budget_ || budget_->CanEnter(stream)) {
    // Spent before parsing, so that forms inside this one already see the smaller budget.
    if (budget_) --budget_->objects_left;
    object->form->ParseContent(&options_, nullptr, nullptr, nullptr, level_ + 1, budget_);
  }
  // Asked after parsing, since blending inside the form shows up only in its parsed content.
  if (object->form->UsesBlending()) holder_->SetUsesBlending();
  object->CalcBoundingBox();
  CopyStates(object, true, true, true);
  AppendObject(object);
}

// Runs the form's content through a second parser that adds to the same holder, starting from the
// current states.
void PdfContentParser::FlattenForm(PdfStream* stream) {
  if (budget_ && !budget_->CanEnter(stream)) return;
  const PdfDictionary* dict = stream->GetDict();
  if (!dict) return;
  Matrix form_matrix = dict->GetMatrix("Matrix");
  // Form space goes through the form's own matrix first and then through the CTM in force at the
  // Do.
  form_matrix.Concat(current_.ctm);
  FloatRect clip_box;
  PathRef box_path;
  const bool has_box = dict->KeyExist("BBox");
  if (has_box) {
    FloatRect box = dict->GetRect("BBox");
    // The corners may be given in any order; sorted ones make left, bottom, right and top mean
    // what they say.
    box.Normalize();
    box_path.GetModify()->AppendRect(box.left, box.bottom, box.right, box.top);
    // The path keeps the exact outline of a rotated or skewed box, while the rectangle below can
    // hold no more than upright bounds.
    box_path.GetModify()->Transform(&form_matrix);
    clip_box = box;
    clip_box.Transform(form_matrix);
  }
  PdfContentParser nested;
  nested.Initialize(document_, page_resources_, &base_matrix_, holder_, dict->GetDict("Resources"),
                    &clip_box, &options_, &current_, level_ + 1, budget_);
  // Set after Initialize, which is handed the current states and with them the CTM without the
  // form's matrix.
  nested.GetCurrentStates().ctm = form_matrix;
  if (has_box) nested.AddClipPath(box_path, kClipNonZero);
  PdfStreamAccessor data;
  data.LoadAllData(stream, false, 0, false);
  if (budget_) {
    --budget_->objects_left;
    // While its content runs the form is listed as open, which lets CanEnter refuse a form that
    // draws itself. The entry is removed right after the run.
    budget_->open_forms.push_back(stream);
  }
  nested.Run(data.GetData(), data.GetSize(), 0);
  if (budget_) budget_->open_forms.pop_back();
  // A resource missing inside the form counts as missing for the outer content too.
  if (nested.IsResourceMissing()) resource_missing_ = true;
}

// Paints a shading over the whole current clip, with no path of its own.
void PdfContentParser::HandleShFill() {
  if (options_.text_only) return;
  const PdfObject* object = FindResource("Shading", GetString(0));
  if (!object) return;
  if (object->type() != kPdfDictionary && object->type() != kPdfStream) {
    resource_missing_ = true;
    return;
  }
  DocResourceCache* cache = DocResourceCache::Of(document_);
  auto* pattern =
      static_cast<PdfShadingPattern*>(cache ? cache->GetPattern(object, true) : nullptr);
  if (!pattern || !pattern->Load()) return;
  auto* shading = new PdfShadingObject();
  if (!shading) FatalOutOfMemory("shading object");
  shading->shading = pattern;
  shading->matrix = ObjectMatrix();
  CopyStates(shading, false, false, false);
  const PdfClipPath* clip = current_.states.clip_path.GetObject();
  // The bounds of the clip when it has paths or texts, else the box this parser was given.
  FloatRect box =
      clip && (clip->CountPaths() || clip->CountTexts()) ? clip->GetBoundingBox() : clip_box_;
  if (pattern->GetShadingType() >= kFirstMeshShading) {
    const PdfObject* source = pattern->GetShadingObject();
    const PdfStream* mesh = source ? source->AsStream() : nullptr;
    // A mesh paints no further than its own patches or triangles, so the box shrinks to them. The
    // object's matrix brings the mesh bounds into the space of the clip box.
    box.Intersect(GetMeshBounds(mesh, pattern->GetShadingType(), &shading->matrix,
                                pattern->GetFunctions(), pattern->CountFunctions(),
                                pattern->GetColorSpace()));
  }
  shading->SetBoxRect(box);
  AppendObject(shading);
}
