/*
 * Ties an image to its stream and keeps a few dictionary values at hand, read from a given stream
 * by LoadImageDict or set by StoreStream along with new data.
 */
#include "pdf/page/pdf_image.h"

#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_stream.h"

PdfImage::~PdfImage() { PdfObject::Release(stream_); }

void PdfImage::LoadImageDict(PdfStream* stream) {
  stream_ = stream;
  const PdfDictionary* dict = stream ? stream->GetDict() : nullptr;
  if (!dict) return;
  optional_content_ = dict->GetDict("OC");
  image_mask_ = !dict->KeyExist("ColorSpace") || dict->GetInteger("ImageMask") != 0;
  interpolate_ = dict->GetInteger("Interpolate");
  height_ = dict->GetInteger("Height");
  width_ = dict->GetInteger("Width");
}

bool PdfImage::StoreStream(const uint8_t* data, uint32_t size, PdfDictionary* dict, int32_t width,
                           int32_t height, bool image_mask) {
  if (!stream_) stream_ = new PdfStream(nullptr, 0, nullptr);
  if (!stream_ || !dict) {
    // The caller gives up the dictionary even on failure, so it is released here.
    PdfObject::Release(dict);
    return false;
  }
  if (!stream_->InitStream(data, size, dict)) return false;
  width_ = width;
  height_ = height;
  image_mask_ = image_mask;
  return true;
}
