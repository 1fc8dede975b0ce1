// An embedded ICC profile of a document: its decoded data, whether it is the
// standard sRGB profile, its component count and its transform to sRGB.
// Shared by every ICCBased space over the same stream.
#pragma once

#include <cstdint>

#include "pdf/core/pdf_stream_accessor.h"

class IccModule;
struct IccTransform;
class PdfStream;

class IccProfile : public ManagedObject {
 public:
  // Loads the stream's data and makes its transform (none for sRGB itself,
  // or when the profile does not open with `components` channels).
  IccProfile(const PdfStream* stream, int components);
  // Destroys the transform through the ICC module.
  ~IccProfile();
  IccProfile(const IccProfile&) = delete;
  IccProfile& operator=(const IccProfile&) = delete;

  bool IsSrgb() const { return is_srgb_; }
  int CountComponents() const { return components_; }
  IccTransform* GetTransform() const { return transform_; }

 private:
  PdfStreamAccessor data_;
  bool is_srgb_ = false;
  int components_;
  IccTransform* transform_ = nullptr;
};

// The standard sRGB profile: 3,144 bytes describing itself at byte 400.
bool IsStandardSrgbProfile(const uint8_t* data, uint32_t size);

// The ICC module of the library's codecs; null without one.
IccModule* CurrentIccModule();
