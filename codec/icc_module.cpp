#include "codec/icc_module.h"

#include <lcms2.h>

#include "base/memory_manager.h"
#include "codec/icc_context.h"
#include "platform/core/byte_order.h"

namespace {

constexpr uint32_t kIccHeaderSize = 128;
// Header bytes of the profile class, colour space and connection space.
constexpr uint32_t kSignaturesStart = 12;
constexpr uint32_t kSignaturesEnd = 24;

// Opens a profile whose header does not claim more bytes than given, so that
// a cut-off profile is refused rather than read with its tags missing, and
// whose class and spaces are four-character codes: any other value is no
// profile and no value of Little CMS's signature types.
cmsHPROFILE OpenProfile(const uint8_t* data, uint32_t size) {
  if (!data || size < kIccHeaderSize) return nullptr;
  const uint32_t declared = LoadBigEndian32(data);
  if (declared > size) return nullptr;
  for (uint32_t i = kSignaturesStart; i < kSignaturesEnd; ++i) {
    if (data[i] > 0x7F) return nullptr;
  }
  cmsContext context = IccContext();
  return context ? cmsOpenProfileFromMemTHR(context, data, size) : nullptr;
}

int ColorSpaceCode(cmsColorSpaceSignature space) {
  static constexpr struct {
    cmsColorSpaceSignature space;
    int code;
  } kCodes[] = {
      {cmsSigXYZData, kIccSpaceXyz},     {cmsSigLabData, kIccSpaceLab},
      {cmsSigYCbCrData, kIccSpaceYcbcr}, {cmsSigYxyData, kIccSpaceYxy},
      {cmsSigHsvData, kIccSpaceHsv},     {cmsSigHlsData, kIccSpaceHls},
      {cmsSigGrayData, kIccSpaceGray},   {cmsSigRgbData, kIccSpaceRgb},
      {cmsSigCmykData, kIccSpaceCmyk},   {cmsSigCmyData, kIccSpaceCmy},
  };
  for (const auto& entry : kCodes) {
    if (entry.space == space) return entry.code;
  }
  return kIccSpaceUnknown;
}

// The byte format of a destination space and its bytes per pixel; false for
// a space that cannot be written.
bool OutputFormat(cmsColorSpaceSignature space, cmsUInt32Number* format, int32_t* components) {
  static constexpr struct {
    cmsColorSpaceSignature space;
    cmsUInt32Number format;
    int32_t components;
  } kFormats[] = {
      {cmsSigCmykData, TYPE_CMYK_8, 4},
      {cmsSigGrayData, TYPE_GRAY_8, 1},
      {cmsSigRgbData, TYPE_BGR_8, 3},
  };
  for (const auto& entry : kFormats) {
    if (entry.space == space) {
      *format = entry.format;
      *components = entry.components;
      return true;
    }
  }
  return false;
}

// Takes over both profiles (the destination may be null): they end up in the
// transform or are closed.
IccTransform* CreateTransformBetween(cmsHPROFILE src, cmsHPROFILE dst, int n_comps, int intent) {
  const cmsColorSpaceSignature src_space = cmsGetColorSpace(src);
  const bool src_is_lab = src_space == cmsSigLabData;
  cmsUInt32Number output_format = 0;
  int32_t dst_components = 0;
  // The count goes into the format's 4-bit channel field: it must be the
  // profile's own.
  if (dst && n_comps == cmsChannelsOfColorSpace(src_space) &&
      OutputFormat(cmsGetColorSpace(dst), &output_format, &dst_components)) {
    const cmsUInt32Number input_format =
        src_is_lab ? FLOAT_SH(1) | COLORSPACE_SH(PT_Lab) | CHANNELS_SH(n_comps) | BYTES_SH(0)
                   : CHANNELS_SH(n_comps) | BYTES_SH(1);
    cmsHTRANSFORM transform = cmsCreateTransformTHR(IccContext(), src, input_format, dst,
                                                    output_format, cmsUInt32Number(intent), 0);
    if (transform) {
      auto* result = static_cast<IccTransform*>(MemAlloc(sizeof(IccTransform)));
      if (result) {
        *result = {src, dst, transform, n_comps, dst_components, src_is_lab};
        return result;
      }
      cmsDeleteTransform(transform);
    }
  }
  cmsCloseProfile(src);
  if (dst) cmsCloseProfile(dst);
  return nullptr;
}

uint8_t UnitToByte(float value) {
  if (value >= 1.0f) return 255;
  if (!(value > 0.0f)) return 0;  // negative, or NaN
  return uint8_t(value * 255.0f);
}

}  // namespace

int IccModule::GetProfileColorSpace(const uint8_t* profile, uint32_t size) {
  cmsHPROFILE handle = OpenProfile(profile, size);
  if (!handle) return kIccSpaceUnknown;
  const int code = ColorSpaceCode(cmsGetColorSpace(handle));
  cmsCloseProfile(handle);
  return code;
}

IccTransform* IccModule::CreateTransformSrgb(const uint8_t* profile, uint32_t size, int n_comps,
                                             int intent) {
  cmsHPROFILE src = OpenProfile(profile, size);
  if (!src) return nullptr;
  cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(IccContext());
  return CreateTransformBetween(src, srgb, n_comps, intent);
}

IccTransform* IccModule::CreateTransform(const uint8_t* src_profile, uint32_t src_size, int n_comps,
                                         const uint8_t* dst_profile, uint32_t dst_size,
                                         int intent) {
  cmsHPROFILE src = OpenProfile(src_profile, src_size);
  if (!src) return nullptr;
  return CreateTransformBetween(src, OpenProfile(dst_profile, dst_size), n_comps, intent);
}

void IccModule::DestroyTransform(IccTransform* transform) {
  if (!transform) return;
  cmsCloseProfile(transform->src_profile);
  cmsCloseProfile(transform->dst_profile);
  cmsDeleteTransform(transform->transform);
  MemFree(transform);
}

void IccModule::TranslateColor(IccTransform* transform, const float* src, float* dst) {
  if (!transform) return;
  uint8_t output[4] = {};
  if (transform->src_is_lab) {
    double input[cmsMAXCHANNELS];
    for (int i = 0; i < transform->src_components; ++i) input[i] = src[i];
    cmsDoTransform(transform->transform, input, output, 1);
  } else {
    uint8_t input[cmsMAXCHANNELS];
    for (int i = 0; i < transform->src_components; ++i) input[i] = UnitToByte(src[i]);
    cmsDoTransform(transform->transform, input, output, 1);
  }
  if (transform->dst_components == 3) {
    dst[0] = output[2] / 255.0f;
    dst[1] = output[1] / 255.0f;
    dst[2] = output[0] / 255.0f;
    return;
  }
  for (int i = 0; i < transform->dst_components; ++i) dst[i] = output[i] / 255.0f;
}

void IccModule::TranslateScanline(IccTransform* transform, uint8_t* dst, const uint8_t* src,
                                  int pixels) {
  if (!transform || pixels <= 0) return;
  cmsDoTransform(transform->transform, src, dst, cmsUInt32Number(pixels));
}
