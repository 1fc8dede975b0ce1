/*
 * Serves a flat imaging API from bitmaps that keep an input, a reader and a layout instead of
 * pixels. Creation picks the reader from the leading bytes and runs it without rows to fill the
 * layout, which then answers the size, format and palette queries. A lock rewinds the input and
 * runs the same reader with rows; unlocking ends the lock and frees rows the bitmap allocated
 * itself. The image calls check a forced failure first, then that start-up has succeeded, then
 * their pointers.
 */
#include "platform/gdiplus/gdiplus.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "platform/imaging/image_layout.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_list.h"
#include "platform/machine/setting_values.h"
#include "platform/files/wide_fopen.h"

namespace {

// Atomic, so image calls on other threads can read it while start-up sets it.
std::atomic<bool> started{false};

// An image that remembers where its bytes are and decodes them into the
// rows of each lock.
class DecodableBitmap final : public GpBitmap {
 public:
  DecodableBitmap(std::unique_ptr<kq::ImageInput> input, kq::ImageReader reader,
                  kq::ImageLayout layout)
      : input_(std::move(input)), reader_(reader), layout_(std::move(layout)) {}

  const kq::ImageLayout& layout() const { return layout_; }

  GpStatus Lock(UINT flags, PixelFormat format, BitmapData* locked);
  GpStatus Unlock();

 private:
  GpStatus DecodeInto(PixelFormat format, const kq::PixelRows& rows);

  std::unique_ptr<kq::ImageInput> input_;
  kq::ImageReader reader_;
  kq::ImageLayout layout_;
  // Kept apart from lock_rows_, which stays null during a lock into the caller's buffer and so
  // cannot tell whether a lock is held.
  bool locked_ = false;
  std::unique_ptr<uint8_t[]> lock_rows_;  // when the caller gave no buffer
};

// Rows of the image in its own format, or B, G, R through its own format.
GpStatus DecodableBitmap::DecodeInto(PixelFormat format, const kq::PixelRows& rows) {
  // Creation leaves the input somewhere past the headers and an earlier lock leaves it further on,
  // while a reader expects to begin at the first byte.
  if (!input_->Rewind()) return GpStatus::InvalidParameter;
  // The stored layout goes back in so that the reader can compare it with what it now finds; the
  // BMP reader refuses an input whose layout has changed since creation.
  if (format == layout_.format) return reader_(*input_, &layout_, &rows);
  const size_t native_stride = kq::PaddedRowBytes(layout_.format, layout_.width);
  // The reader writes only the image's own format, so a conversion needs a second full-size buffer
  // for the length of this call.
  std::unique_ptr<uint8_t[]> native(new (std::nothrow) uint8_t[native_stride * layout_.height]);
  if (!native) return GpStatus::OutOfMemory;
  const kq::PixelRows native_rows{native.get(), native_stride};
  const GpStatus status = reader_(*input_, &layout_, &native_rows);
  if (status != GpStatus::Ok) return status;
  const kq::BgrRowConverter converter(layout_);
  for (uint32_t y = 0; y < layout_.height; ++y) converter.Convert(native_rows.Row(y), rows.Row(y));
  return GpStatus::Ok;
}

GpStatus DecodableBitmap::Lock(UINT flags, PixelFormat format, BitmapData* locked) {
  if (locked_) return GpStatus::WrongState;
  // Flags 1 and 5 pass; 3 is refused for its write bit and 4 for lacking the read bit.
  if (!(flags & ImageLockModeRead) || (flags & ImageLockModeWrite)) return GpStatus::NotImplemented;
  if (format != layout_.format && format != PixelFormat24bppRGB) return GpStatus::InvalidParameter;
  const size_t stride = kq::PaddedRowBytes(format, layout_.width);
  kq::PixelRows rows{nullptr, stride};
  // Held locally until decoding succeeds, so that an early return frees the rows and leaves the
  // bitmap unlocked.
  std::unique_ptr<uint8_t[]> own_rows;
  if (flags & ImageLockModeUserInputBuf) {
    // The sign is tested before the cast, since a stride of -16 would turn into a huge size_t and
    // pass the comparison. A stride wider than needed is accepted and kept.
    if (!locked->Scan0 || locked->Stride < 0 || static_cast<size_t>(locked->Stride) < stride) {
      return GpStatus::InvalidParameter;
    }
    rows = {static_cast<uint8_t*>(locked->Scan0), static_cast<size_t>(locked->Stride)};
  } else {
    own_rows.reset(new (std::nothrow) uint8_t[stride * layout_.height]);
    if (!own_rows) return GpStatus::OutOfMemory;
    rows.scan0 = own_rows.get();
  }
  // Nothing in the caller's BitmapData or the lock state changes before this succeeds, though a
  // failed decode may have written part of the caller's buffer.
  const GpStatus status = DecodeInto(format, rows);
  if (status != GpStatus::Ok) return status;
  // Moving the pointer does not move the rows, so rows.scan0 still holds their address below.
  lock_rows_ = std::move(own_rows);
  locked->Width = layout_.width;
  locked->Height = layout_.height;
  locked->Stride = static_cast<INT>(rows.stride);
  locked->PixelFormat = format;
  locked->Scan0 = rows.scan0;
  locked->Reserved = 0;
  locked_ = true;
  return GpStatus::Ok;
}

GpStatus DecodableBitmap::Unlock() {
  if (!locked_) return GpStatus::WrongState;
  // Ends the life of a Scan0 that the bitmap allocated; a caller's own buffer is left alone.
  lock_rows_.reset();
  locked_ = false;
  return GpStatus::Ok;
}

// The cast is unchecked and relies on the image having come from CreateFromInput, which makes each
// bitmap as this class.
DecodableBitmap* Decodable(GpImage* image) { return static_cast<DecodableBitmap*>(image); }

// The status the `gdiplus-fail` setting names for this call, if any.
std::optional<GpStatus> ForcedFailure(std::string_view call) {
  const auto settings = kq::CurrentMachineSettings();
  for (std::string_view item : kq::SplitSettingList(settings->Value(kq::kGdiplusFailSetting))) {
    // For "GdipBitmapLockBits=3" equals is 18, so the name is the first 18 characters and "3" is
    // parsed as OutOfMemory. Without an equals sign the whole item is compared as the name.
    const size_t equals = item.find('=');
    if (item.substr(0, equals) != call) continue;
    const auto status = kq::ParseWholeNumber(item.substr(equals + 1), 1, 21);
    // The range 1 to 21 covers the failing statuses and leaves out Ok. An item whose number is
    // refused is passed over, so a later one for the same call can still apply.
    if (status) return static_cast<GpStatus>(*status);
  }
  return std::nullopt;
}

// What every call checks first: a forced failure, then the start-up.
std::optional<GpStatus> Refusal(std::string_view call) {
  if (auto forced = ForcedFailure(call)) return forced;
  if (!started) return GpStatus::GdiplusNotInitialized;
  return std::nullopt;
}

// Owns the input from here on, so each failing return also releases the file or stream. Callers
// clear *bitmap first, which leaves it null on those paths.
GpStatus CreateFromInput(std::unique_ptr<kq::ImageInput> input, GpBitmap** bitmap) {
  uint8_t head[kq::kContentSniffBytes];
  const size_t size = input->Read(head, sizeof head);
  const kq::ImageReader reader = kq::ReaderForContent(head, size);
  if (!reader) return GpStatus::UnknownImageFormat;
  // The sniffed bytes are already consumed, and the reader has to see the signature again.
  if (!input->Rewind()) return GpStatus::InvalidParameter;
  kq::ImageLayout layout;
  // Null rows ask for the layout alone. In this mode the BMP reader also refuses uncompressed
  // pixels that an input of known size cannot hold, before a lock allocates for them.
  const GpStatus status = reader(*input, &layout, nullptr);
  if (status != GpStatus::Ok) return status;
  *bitmap = new (std::nothrow) DecodableBitmap(std::move(input), reader, std::move(layout));
  return *bitmap ? GpStatus::Ok : GpStatus::OutOfMemory;
}

}  // namespace

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                        GdiplusStartupOutput* output) {
  // Asks for the forced failure directly, because Refusal would reject the very call that sets the
  // started flag.
  if (auto forced = ForcedFailure("GdiplusStartup")) return *forced;
  if (!token || !input) return GpStatus::InvalidParameter;
  if (input->GdiplusVersion != 1) return GpStatus::UnsupportedGdiplusVersion;
  // No notification hooks: the library runs no thread of its own here.
  if (output) *output = {};
  *token = 1;
  started = true;
  return GpStatus::Ok;
}

GpStatus GdipCreateBitmapFromFileICM(const WCHAR* file_name, GpBitmap** bitmap) {
  if (auto refused = Refusal("GdipCreateBitmapFromFileICM")) return *refused;
  if (!file_name || !bitmap) return GpStatus::InvalidParameter;
  *bitmap = nullptr;
  FILE* file = _wfopen(file_name, u"rb");
  if (!file) return GpStatus::FileNotFound;
  return CreateFromInput(kq::FileImageInput(file), bitmap);
}

GpStatus GdipCreateBitmapFromStreamICM(IStream* stream, GpBitmap** bitmap) {
  if (auto refused = Refusal("GdipCreateBitmapFromStreamICM")) return *refused;
  if (!stream || !bitmap) return GpStatus::InvalidParameter;
  *bitmap = nullptr;
  std::unique_ptr<kq::ImageInput> input = kq::StreamImageInput(stream);
  if (!input) return GpStatus::InvalidParameter;
  return CreateFromInput(std::move(input), bitmap);
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
  if (auto refused = Refusal("GdipGetImageHeight")) return *refused;
  if (!image || !height) return GpStatus::InvalidParameter;
  *height = Decodable(image)->layout().height;
  return GpStatus::Ok;
}

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
  if (auto refused = Refusal("GdipGetImageWidth")) return *refused;
  if (!image || !width) return GpStatus::InvalidParameter;
  *width = Decodable(image)->layout().width;
  return GpStatus::Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
  if (auto refused = Refusal("GdipGetImagePixelFormat")) return *refused;
  if (!image || !format) return GpStatus::InvalidParameter;
  *format = Decodable(image)->layout().format;
  return GpStatus::Ok;
}

GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags,
                            PixelFormat format, BitmapData* locked) {
  if (auto refused = Refusal("GdipBitmapLockBits")) return *refused;
  if (!bitmap || !locked) return GpStatus::InvalidParameter;
  const kq::ImageLayout& layout = Decodable(bitmap)->layout();
  // A null rectangle means the whole image. For a 10 by 4 image, {0, 0, 10, 4} passes and {0, 0,
  // 10, 3} does not.
  if (rect && (rect->X != 0 || rect->Y != 0 || static_cast<UINT>(rect->Width) != layout.width ||
               static_cast<UINT>(rect->Height) != layout.height)) {
    return GpStatus::InvalidParameter;
  }
  return Decodable(bitmap)->Lock(flags, format, locked);
}

// The BitmapData is only tested for null; the bitmap's own state decides what is released.
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* locked) {
  if (auto refused = Refusal("GdipBitmapUnlockBits")) return *refused;
  if (!bitmap || !locked) return GpStatus::InvalidParameter;
  return Decodable(bitmap)->Unlock();
}

namespace {

// The struct already has room for one entry, so counts 0 and 1 both give 12 bytes, 2 gives 16 and
// 256 gives 1032. The test for zero keeps count - 1 from wrapping.
INT PaletteBytes(size_t count) {
  return static_cast<INT>(sizeof(ColorPalette) + sizeof(ARGB) * (count > 0 ? count - 1 : 0));
}

}  // namespace

GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size) {
  if (auto refused = Refusal("GdipGetImagePaletteSize")) return *refused;
  if (!image || !size) return GpStatus::InvalidParameter;
  *size = PaletteBytes(Decodable(image)->layout().palette.size());
  return GpStatus::Ok;
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size) {
  if (auto refused = Refusal("GdipGetImagePalette")) return *refused;
  if (!image || !palette) return GpStatus::InvalidParameter;
  const std::vector<ARGB>& entries = Decodable(image)->layout().palette;
  // Checked before the first write, so a short buffer is left untouched; a larger one is accepted.
  if (size < PaletteBytes(entries.size())) return GpStatus::InvalidParameter;
  palette->Flags = 0;
  palette->Count = static_cast<UINT>(entries.size());
  ARGB* out = palette->Entries;  // Count entries, as the size query told
  for (size_t i = 0; i < entries.size(); ++i) {
    // The top byte is alpha, so one entry such as 0x80FF0000 sets the flag for the whole palette.
    // BMP palettes are built with alpha 0xFF and leave it clear.
    if (entries[i] >> 24 != 0xFF) palette->Flags |= PaletteFlagsHasAlpha;
    out[i] = entries[i];
  }
  return GpStatus::Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
  if (auto refused = Refusal("GdipDisposeImage")) return *refused;
  if (!image) return GpStatus::InvalidParameter;
  // The virtual destructor reaches the derived bitmap, which releases its input and any rows of a
  // lock still held.
  delete image;
  return GpStatus::Ok;
}

GpStatus GdipNotImplemented() { return GpStatus::NotImplemented; }
