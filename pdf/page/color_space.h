// A colour space of the page model: converts colour components to RGB for
// display and image rows, and back where it can. The device spaces and the
// plain Pattern space exist once, as stock spaces of the page module; all
// other spaces are loaded from a document's objects and cached per document.
#pragma once

#include <cstdint>

#include "base/byte_string_view.h"
#include "base/memory_manager.h"

class PdfArray;
class PdfDocument;
class PdfObject;

enum PdfColorFamily : int32_t {
  kFamilyDeviceGray = 1,
  kFamilyDeviceRGB = 2,
  kFamilyDeviceCMYK = 3,
  kFamilyCalGray = 4,
  kFamilyCalRGB = 5,
  kFamilyLab = 6,
  kFamilyICCBased = 7,
  kFamilySeparation = 8,
  kFamilyDeviceN = 9,
  kFamilyIndexed = 10,
  kFamilyPattern = 11,
};

class PdfColorSpace : public ManagedObject {
 public:
  // The space for a name or an array; null when it cannot be loaded. Names
  // and their abbreviations give the stock spaces.
  static PdfColorSpace* Load(PdfDocument* document, const PdfObject* object);
  // Destroys a loaded space; stock spaces and null are left alone.
  static void Release(PdfColorSpace* space);

  PdfColorSpace(const PdfColorSpace&) = delete;
  PdfColorSpace& operator=(const PdfColorSpace&) = delete;

  int32_t GetFamily() const { return family_; }
  int32_t CountComponents() const { return components_; }
  bool IsStock() const { return stock_; }
  // The array the space was loaded from; null for the stock spaces.
  const PdfArray* GetArray() const { return array_; }

  // The component's default value and its range.
  virtual void GetDefaultValue(int index, float& value, float& min, float& max) const;
  // Components to r, g, b in 0-1; false when the space cannot convert.
  virtual bool GetRGB(const float* components, float& r, float& g, float& b) const = 0;
  // r, g, b to components; false when the space cannot represent them.
  virtual bool SetRGB(float* components, float r, float g, float b) const;
  // `pixels` pixels of 8-bit components to B, G, R bytes.
  virtual void TranslateImageLine(uint8_t* out, const uint8_t* in, int pixels, int image_width,
                                  int image_height) const;
  // The base space of an Indexed or Pattern space; null for others.
  virtual PdfColorSpace* GetBaseColorSpace() const { return nullptr; }
  virtual ~PdfColorSpace() = default;
  // Reads the parameters of the array the space was made for.
  virtual bool LoadFromArray(PdfDocument* document, const PdfArray* array) { return false; }
  // Only CMYK spaces answer these.
  virtual bool GetCMYK(const float* components, float& c, float& m, float& y, float& k) const {
    return false;
  }
  virtual bool SetCMYK(float* components, float c, float m, float y, float k) const {
    return false;
  }

 protected:
  PdfColorSpace(int32_t family, int32_t components, bool stock)
      : family_(family), components_(components), stock_(stock) {}
  // Spaces whose width comes from their array set it while loading.
  void SetComponentCount(int32_t components) { components_ = components; }

  // A space made apart from Load names the array it stands for.
  void SetArray(const PdfArray* array) { array_ = array; }

 private:
  int32_t family_;
  int32_t components_;
  const PdfArray* array_ = nullptr;  // not owned
  bool stock_;
};

// The stock space of a family name ("DeviceRGB" or "RGB", "DeviceGray" or
// "G", "DeviceCMYK" or "CMYK", "Pattern"); null for any other name or
// without a page module.
PdfColorSpace* ColorSpaceByName(ByteStringView name);

// A 0-1 value as a byte, truncated; values outside 0-1 and NaN clamp.
uint8_t ComponentToByte(float value);
