#include "pdf/page/image_object.h"

#include "pdf/core/pdf_stream.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/pdf_image.h"

namespace {

bool IsCached(const PdfImage* image) {
  DocResourceCache* cache = DocResourceCache::Of(image->GetDocument());
  return cache && cache->IsCachedImage(image);
}

// A clone shares only the cache's image; otherwise it gets the cache's
// image of an indirect stream, or its own copy of a direct one.
PdfImage* ImageForClone(PdfImage* source) {
  if (!source || IsCached(source)) return source;
  PdfDocument* document = source->GetDocument();
  const PdfStream* stream = source->GetStream();
  if (stream && stream->GetObjNum() != 0) {
    if (DocResourceCache* cache = DocResourceCache::Of(document)) {
      return cache->GetImage(const_cast<PdfStream*>(stream));
    }
  }
  auto* image = new PdfImage(document);
  if (!image) FatalOutOfMemory("image");
  if (!stream) return image;
  PdfObject* copy = stream->GetObjNum() != 0 ? const_cast<PdfStream*>(stream) : stream->Clone(false);
  image->LoadImageDict(copy ? copy->AsStream() : nullptr);
  return image;
}

}  // namespace

PdfImageObject::~PdfImageObject() { ReleaseImage(); }

void PdfImageObject::ReleaseImage() {
  if (image_ && !IsCached(image_)) delete image_;
  image_ = nullptr;
}

void PdfImageObject::SetImage(PdfImage* image) {
  if (image == image_) return;
  ReleaseImage();
  image_ = image;
}

void PdfImageObject::Transform(const Matrix& by) {
  matrix.Concat(by);
  CalcBoundingBox();
}

void PdfImageObject::CalcBoundingBox() {
  FloatRect box(0, 1, 0, 1);
  matrix.TransformRect(box);
  SetBoxRect(box);
}

void PdfImageObject::CopyKindFrom(const PdfPageObject* source) {
  const auto* other = static_cast<const PdfImageObject*>(source);
  SetImage(ImageForClone(other->image_));
  matrix = other->matrix;
}
