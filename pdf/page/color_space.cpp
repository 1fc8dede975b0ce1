#include "pdf/page/color_space.h"

#include <vector>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_object.h"
#include "pdf/page/page_module.h"

namespace {

// Components outside 0-1 (from a space that does not clamp) are clamped so
// that the byte conversion stays defined.
uint8_t UnitToByte(float value) {
  if (!(value > 0)) return 0;
  return value >= 1 ? 255 : static_cast<uint8_t>(value * 255);
}

PdfColorSpace* ColorSpaceOfName(const PdfObject* object) {
  if (!object || object->type() != kPdfName) return nullptr;
  return ColorSpaceByName(object->GetString());
}

}  // namespace

PdfColorSpace* ColorSpaceByName(ByteStringView name) {
  PageModule* module = PageModule::Current();
  if (!module) return nullptr;
  if (name == "DeviceRGB" || name == "RGB") return module->GetStockCS(kFamilyDeviceRGB);
  if (name == "DeviceGray" || name == "G") return module->GetStockCS(kFamilyDeviceGray);
  if (name == "DeviceCMYK" || name == "CMYK") return module->GetStockCS(kFamilyDeviceCMYK);
  if (name == "Pattern") return module->GetStockCS(kFamilyPattern);
  return nullptr;
}

PdfColorSpace* PdfColorSpace::Load(PdfDocument* document, const PdfObject* object) {
  object = FollowReferences(object);
  if (!object) return nullptr;
  if (object->type() == kPdfName) return ColorSpaceOfName(object);
  const PdfArray* array = object->AsArray();
  if (!array || array->GetCount() == 0) return nullptr;
  if (array->GetCount() == 1) return ColorSpaceOfName(FollowReferences(array->GetElement(0)));
  // Spaces with parameters (the calibrated, Lab, ICC-based, special and
  // indexed families and Pattern over a base) are not supported yet.
  return nullptr;
}

void PdfColorSpace::Release(PdfColorSpace* space) {
  if (space && !space->IsStock()) delete space;
}

void PdfColorSpace::GetDefaultValue(int, float& value, float& min, float& max) const {
  value = 0;
  min = 0;
  max = 1;
}

bool PdfColorSpace::SetRGB(float*, float, float, float) const { return false; }

void PdfColorSpace::TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int,
                                       int) const {
  const int count = CountComponents();
  std::vector<float, ManagedAllocator<float>> components(count > 0 ? count : 1);
  for (int pixel = 0; pixel < pixels; ++pixel) {
    for (int i = 0; i < count; ++i) components[i] = *in++ / 255.0f;
    float r = 0, g = 0, b = 0;
    GetRGB(components.data(), r, g, b);
    *out++ = UnitToByte(b);
    *out++ = UnitToByte(g);
    *out++ = UnitToByte(r);
  }
}
