// An image XObject stream as the page model sees it: the stream with the
// few dictionary values that layout and content generation read. Images of
// indirect streams are shared per document through the resource cache; an
// image of a direct stream (one being built, or an inline image) belongs to
// the one image object that holds it.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class PdfDictionary;
class PdfDocument;
class PdfStream;
class RasterBitmap;

class PdfImage : public ManagedObject {
 public:
  explicit PdfImage(PdfDocument* document) : document_(document) {}
  // Releases the stream: a direct one is freed, an indirect one stays with
  // the document's table.
  ~PdfImage();
  PdfImage(const PdfImage&) = delete;
  PdfImage& operator=(const PdfImage&) = delete;

  // Keeps the stream and reads its dictionary: an image without ColorSpace
  // is a stencil mask whatever ImageMask says; missing numbers read as 0.
  void LoadImageDict(PdfStream* stream);

  // Wraps a complete JPEG file (copied). False, with the image unchanged,
  // without a JPEG module, when the header does not read, or when it has a
  // component count other than 1, 3 or 4; false too when memory runs out
  // (the image's stream may then be left empty).
  bool SetJpegData(const uint8_t* data, uint32_t size);
  // Writes a bitmap of 1, 8, 24 or 32 bits per pixel, JPEG-encoded at 8 bits
  // and more when `jpeg` is set and the JPEG module can encode it, as raw
  // samples otherwise. A 32-bit bitmap adds its alpha as a new indirect soft
  // mask. False, with the image unchanged, for any other bitmap; false too
  // when memory runs out (the image's stream may then be left empty).
  bool SetBitmap(const RasterBitmap* bitmap, bool jpeg);

  PdfStream* GetStream() const { return stream_; }
  PdfDocument* GetDocument() const { return document_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  bool IsImageMask() const { return image_mask_ != 0; }
  int32_t GetInterpolate() const { return interpolate_; }
  // The stream's OC dictionary, or null.
  PdfDictionary* GetOptionalContent() const { return optional_content_; }

 private:
  // Puts data and dictionary into the stream (made when there is none) and
  // sets the size and mask values. False when memory runs out: the
  // dictionary is gone and the stream may be left empty.
  bool StoreStream(const uint8_t* data, uint32_t size, PdfDictionary* dict, int32_t width,
                   int32_t height, bool image_mask);

  PdfStream* stream_ = nullptr;
  int32_t height_ = 0;
  int32_t width_ = 0;
  int32_t image_mask_ = 0;
  int32_t interpolate_ = 0;
  PdfDocument* document_;
  PdfDictionary* optional_content_ = nullptr;
};
