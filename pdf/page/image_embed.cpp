// Turning pixels into image XObject streams: finished JPEG data wrapped as
// it is, and bitmaps written as raw samples or through the JPEG module.
#include <cstring>
#include <memory>

#include "base/codec_limits.h"
#include "base/memory_manager.h"
#include "codec/jpeg_module.h"
#include "graphics/raster_bitmap.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_scalars.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/pdf_image.h"

namespace {

constexpr int kJpegQuality = 75;

using Block = std::unique_ptr<uint8_t, MemFreeDeleter>;
using DictPtr = std::unique_ptr<PdfDictionary, PdfObjectRelease>;

// Image data: a block from MemAlloc and its size.
struct ImageData {
  Block bytes;
  uint32_t size = 0;
};

JpegModule* CurrentJpegModule() {
  ModuleManager* modules = ModuleManager::Get();
  return modules ? modules->GetJpegModule() : nullptr;
}

const char* JpegColorSpace(int components) {
  switch (components) {
    case 1:
      return "DeviceGray";
    case 3:
      return "DeviceRGB";
    case 4:
      return "DeviceCMYK";
    default:
      return nullptr;
  }
}

// Null when memory runs out, as for every object made here.
DictPtr NewImageDict(int32_t width, int32_t height, int32_t bits_per_component) {
  DictPtr dict(new PdfDictionary());
  const bool made = dict && dict->SetAtName("Type", "XObject") &&
                    dict->SetAtName("Subtype", "Image") && dict->SetAtInteger("Width", width) &&
                    dict->SetAtInteger("Height", height) &&
                    dict->SetAtInteger("BitsPerComponent", bits_per_component);
  return made ? std::move(dict) : nullptr;
}

// [/Indexed /DeviceRGB hival (palette)] from the bitmap's palette, concrete
// or default; null when memory runs out.
PdfArray* IndexedSpace(const RasterBitmap& bitmap, int entries) {
  ByteString palette;
  char rgb[3 * 256];
  for (int i = 0; i < entries; ++i) {
    const ArgbChannels channels = ArgbDecode(bitmap.GetPaletteArgb(i));
    rgb[3 * i] = static_cast<char>(channels.red);
    rgb[3 * i + 1] = static_cast<char>(channels.green);
    rgb[3 * i + 2] = static_cast<char>(channels.blue);
  }
  std::unique_ptr<PdfArray, PdfObjectRelease> space(new PdfArray());
  const bool made = space && space->AddName("Indexed") && space->AddName("DeviceRGB") &&
                    space->AddNumber(static_cast<float>(entries - 1)) &&
                    space->AddString(ByteString(rgb, 3 * entries));
  return made ? space.release() : nullptr;
}

// A block for `row_bytes` × height bytes; empty when it would pass the
// codec limit or cannot be had.
ImageData NewRows(const RasterBitmap& bitmap, uint64_t row_bytes) {
  ImageData data;
  const uint64_t size = row_bytes * static_cast<uint64_t>(bitmap.GetHeight());
  if (size == 0 || size > kMaxCodecBufferSize) return data;
  data.bytes.reset(static_cast<uint8_t*>(MemAlloc(size)));
  if (data.bytes) data.size = static_cast<uint32_t>(size);
  return data;
}

// Each row's first `row_bytes` bytes, rows following each other.
ImageData CopyRows(const RasterBitmap& bitmap, uint32_t row_bytes) {
  ImageData data = NewRows(bitmap, row_bytes);
  if (!data.bytes) return data;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    std::memcpy(data.bytes.get() + uint64_t{row_bytes} * y, bitmap.RowPointer(y), row_bytes);
  }
  return data;
}

// R, G, B per pixel from the B, G, R bytes of each `pixel_bytes`-byte pixel.
ImageData RgbRows(const RasterBitmap& bitmap, int pixel_bytes) {
  const int width = bitmap.GetWidth();
  ImageData data = NewRows(bitmap, uint64_t{3} * width);
  if (!data.bytes) return data;
  uint8_t* out = data.bytes.get();
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* in = bitmap.RowPointer(y);
    for (int x = 0; x < width; ++x, in += pixel_bytes, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return data;
}

// The fourth byte of every pixel of a 32-bit bitmap.
ImageData AlphaRows(const RasterBitmap& bitmap) {
  const int width = bitmap.GetWidth();
  ImageData data = NewRows(bitmap, static_cast<uint64_t>(width));
  if (!data.bytes) return data;
  uint8_t* out = data.bytes.get();
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* in = bitmap.RowPointer(y) + 3;
    for (int x = 0; x < width; ++x, in += 4) *out++ = *in;
  }
  return data;
}

// The JPEG module's encoding; empty without a module or when it refuses.
ImageData EncodeJpeg(JpegModule* module, const RasterBitmap* bitmap) {
  ImageData data;
  if (!module || !bitmap) return data;
  uint8_t* out = nullptr;
  uint32_t size = 0;
  if (module->Encode(bitmap, &out, &size, kJpegQuality) && out && size > 0) {
    data.bytes.reset(out);
    data.size = size;
  } else {
    MemFree(out);
  }
  return data;
}

// The JPEG encoding when asked for and possible, with Filter set on the
// dictionary; else the raw rows that `raw` makes.
template <typename MakeRaw>
ImageData JpegOrRaw(JpegModule* module, const RasterBitmap* bitmap, bool jpeg, PdfDictionary* dict,
                    MakeRaw raw) {
  if (jpeg) {
    ImageData encoded = EncodeJpeg(module, bitmap);
    if (encoded.bytes) {
      return dict->SetAtName("Filter", "DCTDecode") ? std::move(encoded) : ImageData();
    }
  }
  return raw();
}

// The soft mask of a 32-bit bitmap as a new indirect stream; 0 when its
// data cannot be had.
uint32_t AddSoftMask(PdfDocument* document, JpegModule* module, const RasterBitmap& bitmap,
                     bool jpeg) {
  if (!document) return 0;
  DictPtr dict = NewImageDict(bitmap.GetWidth(), bitmap.GetHeight(), 8);
  if (!dict || !dict->SetAtName("ColorSpace", "DeviceGray")) return 0;
  std::unique_ptr<RasterBitmap> alpha(jpeg && module ? ExtractAlphaMask(bitmap, nullptr) : nullptr);
  ImageData data =
      JpegOrRaw(module, alpha.get(), jpeg, dict.get(), [&] { return AlphaRows(bitmap); });
  if (!data.bytes) return 0;
  if (!dict->SetAtInteger("Length", static_cast<int32_t>(data.size))) return 0;
  auto* stream = new PdfStream(data.bytes.get(), data.size, dict.get());
  if (!stream) return 0;
  data.bytes.release();
  dict.release();
  return document->GetTable()->AddIndirectObject(stream);
}

}  // namespace

bool PdfImage::SetJpegData(const uint8_t* data, uint32_t size) {
  JpegModule* module = CurrentJpegModule();
  if (!module || !data || size == 0) return false;
  int width = 0, height = 0, components = 0, bits = 0, color_transform = 0;
  if (!module->LoadInfo(data, size, &width, &height, &components, &bits, &color_transform)) {
    return false;
  }
  const char* space = JpegColorSpace(components);
  if (!space) return false;
  DictPtr dict = NewImageDict(width, height, bits);
  if (!dict || !dict->SetAtName("ColorSpace", space) || !dict->SetAtName("Filter", "DCTDecode")) {
    return false;
  }
  if (color_transform == 0) {
    DictPtr parms(new PdfDictionary());
    if (!parms || !parms->SetAtInteger("ColorTransform", 0)) return false;
    dict->SetAt("DecodeParms", parms.release());
  }
  return StoreStream(data, size, dict.release(), width, height, false);
}

bool PdfImage::SetBitmap(const RasterBitmap* bitmap, bool jpeg) {
  if (!bitmap || !bitmap->BufferPointer() || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) {
    return false;
  }
  const int bits = bitmap->GetBitsPerPixel();
  if (bits != 1 && bits != 8 && bits != 24 && bits != 32) return false;
  JpegModule* module = CurrentJpegModule();
  const int width = bitmap->GetWidth();
  DictPtr dict = NewImageDict(width, bitmap->GetHeight(), bits == 1 ? 1 : 8);
  if (!dict) return false;
  bool image_mask = false;
  bool described = true;
  ImageData data;
  switch (bits) {
    case 1: {
      const bool clear0 = ArgbDecode(bitmap->GetPaletteArgb(0)).alpha == 0;
      const bool clear1 = ArgbDecode(bitmap->GetPaletteArgb(1)).alpha == 0;
      image_mask = clear0 || clear1;
      if (image_mask) {
        PdfObject* mask = new PdfBoolean(true);
        dict->SetAt("ImageMask", mask);
        described = mask != nullptr;
        // Samples of 0 paint; entry 0 is the clear one, so the decode turns.
        if (clear0) {
          std::unique_ptr<PdfArray, PdfObjectRelease> decode(new PdfArray());
          described = described && decode && decode->AddNumber(1) && decode->AddNumber(0);
          if (described) dict->SetAt("Decode", decode.release());
        }
      } else {
        PdfObject* space = IndexedSpace(*bitmap, 2);
        dict->SetAt("ColorSpace", space);
        described = space != nullptr;
      }
      data = CopyRows(*bitmap, static_cast<uint32_t>((int64_t{width} + 7) / 8));
      break;
    }
    case 8: {
      // Without a palette the indices are the grey ramp's levels, which the
      // JPEG module encodes as grey.
      ImageData encoded = jpeg && !bitmap->GetPalette() ? EncodeJpeg(module, bitmap) : ImageData();
      if (encoded.bytes) {
        described =
            dict->SetAtName("ColorSpace", "DeviceGray") && dict->SetAtName("Filter", "DCTDecode");
        data = std::move(encoded);
      } else {
        PdfObject* space = IndexedSpace(*bitmap, 256);
        dict->SetAt("ColorSpace", space);
        described = space != nullptr;
        data = CopyRows(*bitmap, static_cast<uint32_t>(width));
      }
      break;
    }
    default: {
      described = dict->SetAtName("ColorSpace", "DeviceRGB");
      data =
          JpegOrRaw(module, bitmap, jpeg, dict.get(), [&] { return RgbRows(*bitmap, bits / 8); });
      break;
    }
  }
  if (!described || !data.bytes) return false;
  if (bits == 32) {
    const uint32_t mask = AddSoftMask(document_, module, *bitmap, jpeg);
    if (mask && !dict->SetAtReference("SMask", document_->GetTable(), mask)) return false;
  }
  return StoreStream(data.bytes.get(), data.size, dict.release(), width, bitmap->GetHeight(),
                     image_mask);
}
