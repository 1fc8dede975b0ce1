/*
 * Creates color spaces from PDF objects and supplies the base class's default behavior. Load sends
 * a name, or an array of one name, to ColorSpaceByName, which returns the page module's stock
 * spaces; a longer array makes a new space of the family its first name picks, which then loads
 * itself from the array. Callers give back either kind through Release, which deletes only those
 * that are not stock.
 */
#include "pdf/page/color_space.h"

#include <vector>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_object.h"
#include "pdf/page/cal_color_spaces.h"
#include "pdf/page/icc_color_space.h"
#include "pdf/page/indexed_color_space.h"
#include "pdf/page/page_module.h"
#include "pdf/page/special_color_spaces.h"

namespace {

PdfColorSpace* ColorSpaceOfName(const PdfObject* object) {
  if (!object || object->type() != kPdfName) return nullptr;
  return ColorSpaceByName(object->GetString());
}

// The family's first four name bytes, big-endian, zeros after a shorter name.
uint32_t FamilyTag(ByteStringView name) {
  // "Lab" becomes 0x4C616200, and "Indexed" gives the same tag as "Inde". Only four bytes count,
  // which is enough to tell CalGray from CalRGB.
  uint32_t tag = 0;
  for (int32_t i = 0; i < 4; ++i) {
    tag = (tag << 8) | (i < name.GetLength() ? name[i] : 0);
  }
  return tag;
}

// Being constexpr, it can form case labels. The parameter needs five characters with the closing
// NUL, so short names are padded with explicit zeros. The casts to uint8_t keep a negative char
// from spreading its sign into the higher bytes.
constexpr uint32_t Tag(const char (&name)[5]) {
  return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
         (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}

// A new space of the family that an array's first name picks; null for an
// unknown family.
PdfColorSpace* NewSpaceOfFamily(ByteStringView name) {
  switch (FamilyTag(name)) {
    case Tag("CalG"):
      return new PdfCalGrayColorSpace();
    case Tag("CalR"):
      return new PdfCalRGBColorSpace();
    case Tag("Lab\0"):
      return new PdfLabColorSpace();
    case Tag("ICCB"):
      return new PdfIccColorSpace();
    case Tag("Inde"):
    case Tag("I\0\0\0"):
      return new PdfIndexedColorSpace();
    case Tag("Sepa"):
      return new PdfSeparationColorSpace();
    case Tag("Devi"):
      return new PdfDeviceNColorSpace();
    case Tag("Patt"):
      return new PdfPatternBaseColorSpace();
    default:
      return nullptr;
  }
}

}  // namespace

// Components outside 0-1 (from a space that does not clamp) are clamped so
// that the byte conversion stays defined.
uint8_t ComponentToByte(float value) {
  // Written as a negated comparison so that NaN also gives 0; converting NaN to an integer would
  // be undefined. In between, the fraction is cut off: 0.5 gives 127.
  if (!(value > 0)) return 0;
  return value >= 1 ? 255 : static_cast<uint8_t>(value * 255);
}

PdfColorSpace* ColorSpaceByName(ByteStringView name) {
  // The stock spaces belong to the current page module, so without one no name resolves.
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
  const PdfObject* family = FollowReferences(array->GetElement(0));
  if (!family || family->type() != kPdfName) return nullptr;
  PdfColorSpace* space = NewSpaceOfFamily(family->GetString());
  if (!space) return nullptr;
  space->array_ = array;
  // On failure the half-loaded space is deleted here, so the caller gets a complete space or null.
  if (!space->LoadFromArray(document, array)) {
    delete space;
    return nullptr;
  }
  return space;
}

void PdfColorSpace::Release(PdfColorSpace* space) {
  if (space && !space->IsStock()) delete space;
}

// The component index is ignored: each component starts at 0 and ranges from 0 to 1 unless a
// family overrides this.
void PdfColorSpace::GetDefaultValue(int, float& value, float& min, float& max) const {
  value = 0;
  min = 0;
  max = 1;
}

bool PdfColorSpace::SetRGB(float*, float, float, float) const { return false; }

// The general conversion, one GetRGB call for each pixel: it reads one byte per component and
// writes three bytes in the order blue, green, red.
void PdfColorSpace::TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int,
                                       int) const {
  const int count = CountComponents();
  // One buffer serves the whole line, with at least one element so that data() points to storage
  // even when count is 0.
  std::vector<float, ManagedAllocator<float>> components(count > 0 ? count : 1);
  const bool indexed = GetFamily() == kFamilyIndexed;
  for (int pixel = 0; pixel < pixels; ++pixel) {
    // An Indexed component is the index itself.
    for (int i = 0; i < count; ++i) components[i] = indexed ? *in++ : *in++ / 255.0f;
    float r = 0, g = 0, b = 0;
    GetRGB(components.data(), r, g, b);
    *out++ = ComponentToByte(b);
    *out++ = ComponentToByte(g);
    *out++ = ComponentToByte(r);
  }
}
