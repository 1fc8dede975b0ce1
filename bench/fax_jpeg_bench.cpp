// The fax and JPEG codecs on large images, each step a run of its own so
// that bench/fax-jpeg.sh can measure it beside the tools that do the same
// work. The coding steps print the seconds of the codec work alone: from
// the input in memory (as a caller holds its bitmap or stream data) to the
// output in memory, or, for the decoders, rows written to the file as they
// come, as the tools write theirs. Built by bench/fax-jpeg.sh.
//   fax_jpeg_bench make-pages RAW TIFF  twenty A4 pages at 300 dpi of
//                                       text-like blocks: our rows (1 = white)
//                                       and an uncompressed TIFF of them
//   fax_jpeg_bench encode-g4 RAW G4     EncodeG4 of every page
//   fax_jpeg_bench wrap-g4 G4 TIFF      the coded pages as a Group 4 TIFF
//   fax_jpeg_bench decode-g4 G4 RAW     every row of every page through the
//                                       fax decoder
//   fax_jpeg_bench make-photo PPM BGR   a 6000 x 4000 photo-like image: a PPM
//                                       and our bitmap's rows (B, G, R)
//   fax_jpeg_bench encode-jpeg BGR JPG  JpegModule::Encode at quality 40
//   fax_jpeg_bench decode-jpeg JPG RAW  every row through the JPEG decoder
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "codec/fax_module.h"
#include "codec/jpeg_module.h"
#include "codec/scanline_decoder.h"
#include "graphics/raster_bitmap.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kPageWidth = 2480;  // A4 at 300 dpi
constexpr int kPageHeight = 3508;
constexpr int kPageCount = 20;
constexpr int kPagePitch = (kPageWidth + 7) / 8;

class Stopwatch {
 public:
  void Print() const {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    std::printf("%.3f\n", elapsed.count());
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

Bytes ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool WriteFile(const char* path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  return bool(file);
}

// Lines of word-like blocks of glyph-sized marks, with margins, differing
// from page to page.
bool IsInk(int page, int x, int y) {
  if (x < 240 || x >= kPageWidth - 240 || y < 300 || y >= kPageHeight - 300) return false;
  const int line = (y - 300) / 50;
  if ((y - 300) % 50 >= 30 || (line + page) % 23 == 22) return false;
  const int word = (x - 240 + line * 37 + page * 11) / 180;
  if ((x - 240 + line * 37 + page * 11) % 180 >= 150 - (word * 13 + line) % 60) return false;
  const int glyph = (x - 240) / 18;
  const int gx = (x - 240) % 18;
  const int gy = (y - 300) % 50;
  const int shape = (glyph * 7 + line * 3 + page) % 5;
  switch (shape) {
    case 0:
      return gx < 3 || gx > 11;  // two stems
    case 1:
      return gy < 4 || gy > 25 || gx < 3;
    case 2:
      return (gx + gy) % 14 < 4 && gx < 14;
    case 3:
      return gy % 12 < 4 && gx < 13;
    default:
      return gx > 5 && gx < 9;
  }
}

int MakePages(const char* raw_path, const char* tiff_path) {
  Bytes raw(size_t(kPagePitch) * kPageHeight * kPageCount, 0xFF);
  for (int page = 0; page < kPageCount; page++) {
    for (int y = 0; y < kPageHeight; y++) {
      uint8_t* row = raw.data() + (size_t(page) * kPageHeight + y) * kPagePitch;
      for (int x = 0; x < kPageWidth; x++) {
        if (IsInk(page, x, y)) row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
      }
    }
  }
  if (!WriteFile(raw_path, raw)) return 1;
  TIFF* tiff = TIFFOpen(tiff_path, "w");
  if (!tiff) return 1;
  Bytes inverted(size_t(kPagePitch) * kPageHeight);
  for (int page = 0; page < kPageCount; page++) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kPageWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kPageHeight));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(kPageHeight));
    const uint8_t* page_rows = raw.data() + size_t(page) * inverted.size();
    for (size_t i = 0; i < inverted.size(); i++) inverted[i] = uint8_t(~page_rows[i]);
    if (TIFFWriteEncodedStrip(tiff, 0, inverted.data(), tmsize_t(inverted.size())) < 0) return 1;
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
  return 0;
}

// Coded pages follow each other, each behind its size (4 bytes, little
// endian).
int EncodeG4(const char* raw_path, const char* out_path) {
  const Bytes raw = ReadFile(raw_path);
  const size_t page_bytes = size_t(kPagePitch) * kPageHeight;
  if (raw.size() != page_bytes * kPageCount) return 1;
  FaxModule fax;
  Bytes coded;
  const Stopwatch stopwatch;
  for (int page = 0; page < kPageCount; page++) {
    uint8_t* out = nullptr;
    uint32_t size = 0;
    if (!fax.EncodeG4(raw.data() + page * page_bytes, kPageWidth, kPageHeight, kPagePitch, &out,
                      &size)) {
      return 1;
    }
    for (int shift = 0; shift < 32; shift += 8) coded.push_back(uint8_t(size >> shift));
    coded.insert(coded.end(), out, out + size);
    MemFree(out);
  }
  stopwatch.Print();
  return WriteFile(out_path, coded) ? 0 : 1;
}

// Calls visit(data, size) for each coded page.
template <typename Visit>
bool ForEachCodedPage(const Bytes& coded, Visit visit) {
  size_t at = 0;
  for (int page = 0; page < kPageCount; page++) {
    if (at + 4 > coded.size()) return false;
    uint32_t size = 0;
    for (int i = 3; i >= 0; i--) size = size << 8 | coded[at + i];
    at += 4;
    if (size > coded.size() - at) return false;
    if (!visit(coded.data() + at, size)) return false;
    at += size;
  }
  return true;
}

int WrapG4(const char* coded_path, const char* tiff_path) {
  const Bytes coded = ReadFile(coded_path);
  TIFF* tiff = TIFFOpen(tiff_path, "w");
  if (!tiff) return 1;
  const bool ok = ForEachCodedPage(coded, [tiff](const uint8_t* data, uint32_t size) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kPageWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kPageHeight));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(kPageHeight));
    Bytes copy(data, data + size);
    if (TIFFWriteRawStrip(tiff, 0, copy.data(), tmsize_t(size)) < 0) return false;
    return TIFFWriteDirectory(tiff) == 1;
  });
  TIFFClose(tiff);
  return ok ? 0 : 1;
}

// Rows go to the file as they come, as a converting tool writes them.
int DecodeG4(const char* coded_path, const char* raw_path) {
  const Bytes coded = ReadFile(coded_path);
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(raw_path, "wb"), std::fclose);
  if (!out) return 1;
  FaxModule fax;
  const Stopwatch stopwatch;
  const bool ok = ForEachCodedPage(coded, [&](const uint8_t* data, uint32_t size) {
    std::unique_ptr<ScanlineDecoder> decoder(
        fax.CreateDecoder(data, size, kPageWidth, kPageHeight, -1, 0, 0, 0, 0, 0));
    if (!decoder) return false;
    for (int y = 0; y < kPageHeight; y++) {
      const uint8_t* row = decoder->GetScanline(y);
      if (!row || std::fwrite(row, 1, kPagePitch, out.get()) != kPagePitch) return false;
    }
    return true;
  });
  if (!ok || std::fflush(out.get()) != 0) return 1;
  stopwatch.Print();
  return 0;
}

constexpr int kPhotoWidth = 6000;
constexpr int kPhotoHeight = 4000;
constexpr size_t kPhotoRowBytes = size_t{kPhotoWidth} * 3;  // a multiple of 4: no padding

// Smooth gradients, soft discs, hard edges, fine texture and grain, as in a
// photograph.
void PhotoPixel(int x, int y, uint32_t grain, uint8_t rgb[3]) {
  const double fx = double(x) / kPhotoWidth, fy = double(y) / kPhotoHeight;
  const double dx = fx - 0.6, dy = fy - 0.45;
  const double disc = std::max(0.0, 1 - std::sqrt(dx * dx + dy * dy) * 3);
  const double texture = 18 * std::sin(x * 0.21 + std::sin(y * 0.05) * 4) * std::cos(y * 0.17) +
                         10 * std::sin((x + y) * 0.9);
  const bool edge = ((x / 300) + (y / 220)) % 4 == 0;
  const double base[3] = {60 + 120 * fx + 50 * disc, 40 + 90 * fy + 70 * disc,
                          150 - 80 * fx + 30 * fy - 40 * disc};
  for (int c = 0; c < 3; c++) {
    const double value =
        base[c] + texture * (c + 2) / 3 + (edge ? 30 : 0) + double(grain >> (8 * c) & 31) - 15.5;
    rgb[c] = uint8_t(std::lround(std::min(255.0, std::max(0.0, value))));
  }
}

int MakePhoto(const char* ppm_path, const char* bgr_path) {
  std::unique_ptr<FILE, int (*)(FILE*)> ppm(std::fopen(ppm_path, "wb"), std::fclose);
  std::unique_ptr<FILE, int (*)(FILE*)> bgr(std::fopen(bgr_path, "wb"), std::fclose);
  if (!ppm || !bgr) return 1;
  std::fprintf(ppm.get(), "P6\n%d %d\n255\n", kPhotoWidth, kPhotoHeight);
  std::mt19937 random(1);
  Bytes rgb_row(kPhotoRowBytes), bgr_row(kPhotoRowBytes);
  for (int y = 0; y < kPhotoHeight; y++) {
    for (int x = 0; x < kPhotoWidth; x++) {
      uint8_t* rgb = &rgb_row[size_t(x) * 3];
      PhotoPixel(x, y, uint32_t(random()), rgb);
      bgr_row[size_t(x) * 3] = rgb[2];
      bgr_row[size_t(x) * 3 + 1] = rgb[1];
      bgr_row[size_t(x) * 3 + 2] = rgb[0];
    }
    if (std::fwrite(rgb_row.data(), 1, kPhotoRowBytes, ppm.get()) != kPhotoRowBytes ||
        std::fwrite(bgr_row.data(), 1, kPhotoRowBytes, bgr.get()) != kPhotoRowBytes) {
      return 1;
    }
  }
  return 0;
}

// The rows are read straight into the bitmap, as cjpeg reads its PPM.
int EncodeJpeg(const char* bgr_path, const char* jpeg_path) {
  RasterBitmap bitmap;
  uint8_t* pixels = bitmap.Allocate(kPhotoWidth, kPhotoHeight, kFormat24);
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(bgr_path, "rb"), std::fclose);
  if (!pixels || !in || bitmap.GetPitch() != int(kPhotoRowBytes) ||
      std::fread(pixels, 1, kPhotoRowBytes * kPhotoHeight, in.get()) !=
          kPhotoRowBytes * kPhotoHeight) {
    return 1;
  }
  JpegModule jpeg;
  uint8_t* out = nullptr;
  uint32_t size = 0;
  const Stopwatch stopwatch;
  if (!jpeg.Encode(&bitmap, &out, &size, 40)) return 1;
  stopwatch.Print();
  const bool written = WriteFile(jpeg_path, Bytes(out, out + size));
  MemFree(out);
  return written ? 0 : 1;
}

int DecodeJpeg(const char* jpeg_path, const char* raw_path) {
  const Bytes data = ReadFile(jpeg_path);
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(raw_path, "wb"), std::fclose);
  if (!out) return 1;
  JpegModule jpeg;
  const Stopwatch stopwatch;
  std::unique_ptr<ScanlineDecoder> decoder(
      jpeg.CreateDecoder(data.data(), uint32_t(data.size()), 0, 0, 3, 1));
  if (!decoder) return 1;
  const size_t row_bytes = size_t(decoder->GetWidth()) * 3;
  for (int y = 0; y < decoder->GetHeight(); y++) {
    const uint8_t* row = decoder->GetScanline(y);
    if (!row || std::fwrite(row, 1, row_bytes, out.get()) != row_bytes) return 1;
  }
  if (std::fflush(out.get()) != 0) return 1;
  stopwatch.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TIFFSetWarningHandler(nullptr);
  if (argc == 4) {
    const std::string command = argv[1];
    if (command == "make-pages") return MakePages(argv[2], argv[3]);
    if (command == "encode-g4") return EncodeG4(argv[2], argv[3]);
    if (command == "wrap-g4") return WrapG4(argv[2], argv[3]);
    if (command == "decode-g4") return DecodeG4(argv[2], argv[3]);
    if (command == "make-photo") return MakePhoto(argv[2], argv[3]);
    if (command == "encode-jpeg") return EncodeJpeg(argv[2], argv[3]);
    if (command == "decode-jpeg") return DecodeJpeg(argv[2], argv[3]);
  }
  std::fprintf(stderr,
               "usage: fax_jpeg_bench make-pages|encode-g4|wrap-g4|decode-g4|make-photo|"
               "encode-jpeg|decode-jpeg IN OUT\n");
  return 2;
}
