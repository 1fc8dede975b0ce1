#include "app/tiff_pages.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "app/image_page.h"
#include "app/page_writer.h"
#include "app/write_route_results.h"
#include "base/stdio_file_read.h"
#include "codec/codec_module_manager.h"
#include "codec/jpeg_encoder.h"
#include "codec/tiff_module.h"
#include "graphics/raster_bitmap.h"
#include "pdf/core/module_manager.h"

namespace {

// Frames of fewer pixels encode on the calling thread: for them a thread
// would cost more than the encoding.
constexpr int64_t kParallelPixels = int64_t{1} << 18;
// Frames encoded at once, and the bitmap bytes they may hold together: a
// fax page is 1 MB, a colour A4 page at 300 dpi 35 MB (one at a time).
constexpr size_t kMostFramesInFlight = 4;
constexpr uint64_t kInFlightBitmapBytes = uint64_t{64} << 20;

struct ReleaseFile {
  void operator()(FileRead* file) const { file->Release(); }
};

// One frame on its way to a page. While a worker encodes it, `encoded` is
// valid; it is declared last so that it is destroyed first, waiting for the
// worker before the bitmap and the JPEG data go.
struct Frame {
  RasterBitmap bitmap;
  JpegPageImage jpeg;
  std::future<bool> encoded;
};

// Decodes frames in order on the calling thread, which owns the TIFF file
// and the document, while up to a few earlier frames encode on workers;
// pages are added and written in frame order as their encodings finish.
class FramePages {
 public:
  FramePages(PageWriter* pages, TiffModule* tiff, TiffContext* context)
      : pages_(pages), tiff_(tiff), context_(context) {}

  int AddAll(int frame_count) {
    for (int index = 0; index < frame_count; ++index) {
      const int result = AddFrame(index);
      if (result != 0) return result;
    }
    while (!in_flight_.empty()) {
      const int result = FinishOldest();
      if (result != 0) return result;
    }
    return 0;
  }

 private:
  int AddFrame(int index) {
    int width = 0;
    int height = 0;
    int components = 0;
    // Every frame becomes a JPEG page: a side past what JPEG holds fails
    // before the frame takes a bitmap (up to 2 GB at 1 bit) and is decoded.
    if (!tiff_->LoadFrameInfo(context_, index, &width, &height, &components) ||
        width > kJpegMaxSide || height > kJpegMaxSide) {
      return kImageNotConverted;
    }
    // A black-and-white frame decodes to 1 bit per pixel and is encoded
    // from it as the same colour JPEG its 32-bit form would give.
    const int format = tiff_->IsBilevelFrame(context_) ? kFormatBilevel : kFormatArgb32;
    const size_t limit = InFlightLimit(width, height, format);
    while (in_flight_.size() >= limit) {
      const int result = FinishOldest();
      if (result != 0) return result;
    }
    Frame* frame = FreeFrame(width, height, format);
    // The header's size is untrusted: the allocation refuses a zero size
    // and anything above the bitmap limit. The decoder writes every pixel
    // of a frame it decodes, so rows are not cleared first.
    if (!Fits(*frame, width, height, format) &&
        !frame->bitmap.AllocateUncleared(width, height, format)) {
      return kImageNotConverted;
    }
    if (!tiff_->Decode(context_, &frame->bitmap)) return kImageNotConverted;
    if (limit == 1) {
      if (!EncodeJpegPageImage(frame->bitmap, &frame->jpeg)) return kImageNotConverted;
      return AddPage(frame);
    }
    frame->encoded = std::async(
        std::launch::async, [frame] { return EncodeJpegPageImage(frame->bitmap, &frame->jpeg); });
    in_flight_.push_back(frame);
    return 0;
  }

  // How many frames of this size may be in flight together.
  static size_t InFlightLimit(int width, int height, int format) {
    if (int64_t{width} * height < kParallelPixels) return 1;
    const int64_t pitch = DefaultPitch(FormatBitsPerPixel(format), width);
    if (pitch <= 0) return 1;
    const uint64_t bitmap_bytes = uint64_t(pitch) * uint64_t(height);
    const size_t by_memory = size_t(kInFlightBitmapBytes / bitmap_bytes);
    const size_t by_cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<size_t>(1, std::min({kMostFramesInFlight, by_memory, by_cores}));
  }

  static bool Fits(const Frame& frame, int width, int height, int format) {
    const RasterBitmap& bitmap = frame.bitmap;
    return bitmap.BufferPointer() && bitmap.GetFormat() == format && bitmap.GetWidth() == width &&
           bitmap.GetHeight() == height;
  }

  // A frame not in flight (no encoding pending), one whose bitmap fits when
  // there is one: the pages of a long scan cost no new buffers.
  Frame* FreeFrame(int width, int height, int format) {
    Frame* spare = nullptr;
    for (const std::unique_ptr<Frame>& frame : frames_) {
      if (frame->encoded.valid()) continue;
      if (Fits(*frame, width, height, format)) return frame.get();
      if (!spare) spare = frame.get();
    }
    if (spare) return spare;
    frames_.push_back(std::make_unique<Frame>());
    return frames_.back().get();
  }

  int FinishOldest() {
    Frame* frame = in_flight_.front();
    in_flight_.pop_front();
    if (!frame->encoded.get()) return kImageNotConverted;
    return AddPage(frame);
  }

  int AddPage(Frame* frame) {
    const int result = AddJpegPage(pages_->document(), frame->jpeg);
    frame->jpeg = JpegPageImage();
    if (result != 0) return result;
    return pages_->WritePage() ? 0 : kDestinationNotWritten;
  }

  PageWriter* pages_;
  TiffModule* tiff_;
  TiffContext* context_;
  // Frames are destroyed before the file and the decoder they came from.
  std::vector<std::unique_ptr<Frame>> frames_;
  std::deque<Frame*> in_flight_;  // in frame order
};

int AddFrames(PageWriter* pages, TiffModule* tiff, TiffContext* context) {
  uint16_t frame_count = 0;
  tiff->GetFrameCount(context, &frame_count);
  if (frame_count == 0) return kImageNotConverted;
  int width = 0;
  int height = 0;
  int components = 0;
  // The count stops at its largest value: a file with a frame beyond it
  // would lose pages, so it is refused as a whole.
  if (frame_count == UINT16_MAX &&
      tiff->LoadFrameInfo(context, UINT16_MAX, &width, &height, &components)) {
    return kImageNotConverted;
  }
  return FramePages(pages, tiff, context).AddAll(frame_count);
}

}  // namespace

int AddTiffPages(PageWriter* pages, LPCWSTR source) {
  ModuleManager* modules = ModuleManager::Get();
  CodecModuleManager* codecs = modules ? modules->GetCodecModuleManager() : nullptr;
  TiffModule* tiff = codecs ? codecs->tiff_module : nullptr;
  if (!tiff) return kImageNotConverted;
  const std::unique_ptr<FileRead, ReleaseFile> file(OpenFileRead(source));
  if (!file) return kImageNotConverted;
  TiffContext* context = tiff->CreateDecoder(file.get());
  if (!context) return kImageNotConverted;
  const int result = AddFrames(pages, tiff, context);
  tiff->DestroyDecoder(context);
  return result;
}
