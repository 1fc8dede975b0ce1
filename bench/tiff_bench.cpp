// The TIFF module's work for bench/tiff.sh, one job per run so that the
// script measures each process whole, as it measures the tools.
//   tiff_bench make-rgb FILE     20 pages of 1240 × 1754 RGB, LZW
//   tiff_bench make-cmyk FILE    20 pages of 1240 × 1754 CMYK, 8 bits, LZW
//   tiff_bench make-plain FILE   three pages of 1240 × 1754 RGB, uncompressed
//   tiff_bench decode FILE       decodes every frame into a bitmap
//   tiff_bench encode IN OUT     reads IN's frames into 24-bit bitmaps (with
//                                libtiff) and writes them to OUT with Encode
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/stdio_file_read.h"
#include "codec/tiff_module.h"
#include "codec/tiff_write_stream.h"
#include "graphics/raster_bitmap.h"

namespace {

constexpr uint32_t kWidth = 1240;  // A4 at 150 dpi
constexpr uint32_t kHeight = 1754;

// A page of soft gradients with some text-like detail, so that LZW finds
// both runs and noise as in a scanned page.
uint8_t Sample(uint32_t x, uint32_t y, int channel, int page) {
  const uint32_t detail = ((x / 3) * 7 + (y / 5) * 13 + uint32_t(page) * 31) % 17 < 3 ? 90 : 0;
  return uint8_t((x * (channel + 1) + y * (3 - channel) + uint32_t(page) * 40) / 8 + detail);
}

int Make(const char* path, int pages, int samples, uint16_t compression) {
  TIFF* tiff = TIFFOpen(path, "w");
  if (!tiff) return 1;
  std::vector<uint8_t> row(size_t(kWidth) * samples);
  for (int page = 0; page < pages; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples == 4 ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        for (int s = 0; s < samples; ++s) row[x * samples + s] = Sample(x, y, s % 3, page);
      }
      if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) return 1;
    }
    if (!TIFFWriteDirectory(tiff)) return 1;
  }
  TIFFClose(tiff);
  return 0;
}

std::u16string Wide(const char* path) { return std::u16string(path, path + std::strlen(path)); }

int Decode(const char* path) {
  StdioFileRead* file = OpenFileRead(Wide(path).c_str());
  TiffModule module;
  TiffContext* context = module.CreateDecoder(file);
  if (!context) return 1;
  uint16_t frames = 0;
  module.GetFrameCount(context, &frames);
  int result = 0;
  for (int i = 0; i < frames && result == 0; ++i) {
    int width = 0, height = 0, n_comps = 0;
    RasterBitmap bitmap;
    if (!module.LoadFrameInfo(context, i, &width, &height, &n_comps) ||
        !bitmap.Allocate(width, height, kFormatArgb32) || !module.Decode(context, &bitmap)) {
      result = 1;
    }
  }
  module.DestroyDecoder(context);
  file->Release();
  return result;
}

class FileWriteStream : public TiffWriteStream {
 public:
  explicit FileWriteStream(FILE* file) : file_(file) {}
  bool ReadBlock(void* buffer, uint32_t offset, uint32_t size) override {
    return uint64_t(offset) + size <= size_ && std::fseek(file_, long(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, size, file_) == size;
  }
  uint32_t GetSize() override { return size_; }
  bool WriteBlock(const void* data, uint32_t offset, uint32_t size) override {
    if (std::fseek(file_, long(offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, size, file_) != size) {
      return false;
    }
    if (offset + size > size_) size_ = offset + size;
    return true;
  }

 private:
  FILE* file_;
  uint32_t size_ = 0;
};

int Encode(const char* in, const char* out) {
  TIFF* tiff = TIFFOpen(in, "r");
  if (!tiff) return 1;
  std::vector<std::unique_ptr<RasterBitmap>> bitmaps;
  do {
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    auto bitmap = std::make_unique<RasterBitmap>();
    if (!bitmap->Allocate(int(width), int(height), kFormat24)) return 1;
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* row = bitmap->RowPointer(int(y));
      if (TIFFReadScanline(tiff, row, y, 0) < 0) return 1;
      for (uint32_t x = 0; x < width; ++x) std::swap(row[x * 3], row[x * 3 + 2]);
    }
    bitmaps.push_back(std::move(bitmap));
  } while (TIFFReadDirectory(tiff));
  TIFFClose(tiff);

  std::vector<RasterBitmap*> frames;
  for (auto& bitmap : bitmaps) frames.push_back(bitmap.get());
  FILE* file = std::fopen(out, "w+b");
  if (!file) return 1;
  FileWriteStream stream(file);
  TiffModule module;
  const int written = module.Encode(&stream, frames.data(), int(frames.size()));
  std::fclose(file);
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string job = argc > 2 ? argv[1] : "";
  if (job == "make-rgb") return Make(argv[2], 20, 3, COMPRESSION_LZW);
  if (job == "make-cmyk") return Make(argv[2], 20, 4, COMPRESSION_LZW);
  if (job == "make-plain") return Make(argv[2], 3, 3, COMPRESSION_NONE);
  if (job == "decode") return Decode(argv[2]);
  if (job == "encode" && argc > 3) return Encode(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: tiff_bench make-rgb|make-cmyk|make-plain|decode FILE\n"
               "       tiff_bench encode IN OUT\n");
  return 2;
}
