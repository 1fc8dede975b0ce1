// Decodes one PNG, BMP or GIF file with the codec modules and writes its
// pixels as a binary PPM, as netpbm's pngtopnm, bmptopnm and giftopnm do:
//   image_decoders_bench png|bmp|gif FILE OUT.ppm
// PNG rows come through PngDecoder::GetRow; BMP and GIF files are fed to
// their modules 64 KiB at a time. Exits 1 with a message on any failure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_string.h"
#include "codec/bmp_module.h"
#include "codec/gif_module.h"
#include "codec/png_decoder.h"
#include "codec/png_module.h"

namespace {

constexpr size_t kPiece = 64 * 1024;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "image_decoders_bench: %s\n", what.c_str());
  std::exit(1);
}

class PpmWriter {
 public:
  PpmWriter(const char* path, int width, int height) : file_(std::fopen(path, "wb")) {
    if (!file_) Fail(std::string("cannot create ") + path);
    std::fprintf(file_, "P6\n%d %d\n255\n", width, height);
  }
  ~PpmWriter() {
    if (std::fclose(file_) != 0) Fail("cannot write the output");
  }
  void Write(const uint8_t* rgb, size_t size) {
    if (std::fwrite(rgb, 1, size, file_) != size) Fail("cannot write the output");
  }

 private:
  FILE* file_;
};

// Reads a file in pieces; each window is what the decoder left plus the
// next piece.
class PieceReader {
 public:
  explicit PieceReader(const char* path) : file_(std::fopen(path, "rb")) {
    if (!file_) Fail(std::string("cannot open ") + path);
  }
  ~PieceReader() { std::fclose(file_); }

  bool Refill(const uint8_t* unused, uint32_t unused_size) {
    std::memmove(window_.data(), unused, unused_size);  // unused lies inside window_
    window_.resize(unused_size + kPiece);
    const size_t got = std::fread(window_.data() + unused_size, 1, kPiece, file_);
    window_.resize(unused_size + got);
    window_position_ = position_ - unused_size;
    position_ += got;
    return got > 0;
  }
  void SeekTo(uint32_t offset) {
    if (std::fseek(file_, offset, SEEK_SET) != 0) Fail("cannot seek");
    position_ = offset;
    window_.clear();
  }
  const uint8_t* data() const { return window_.data(); }
  uint32_t size() const { return uint32_t(window_.size()); }
  uint32_t window_position() const { return window_position_; }

  template <typename Entry, typename Module, typename Context>
  int Drive(Entry entry, Module& module, Context* context) {
    int result;
    while ((result = entry()) == 2) {
      const uint8_t* left = nullptr;
      const uint32_t left_size = module.GetAvailInput(context, &left);
      if (!Refill(left, left_size)) break;
      module.Input(context, data(), size());
    }
    return result;
  }

 private:
  FILE* file_;
  std::vector<uint8_t> window_;
  uint32_t position_ = 0;
  uint32_t window_position_ = 0;
};

void DecodePng(const char* path, const char* out) {
  PngModule module;
  PngDecoder* decoder = module.CreateDecoderFromStream(ByteString(path));
  if (!decoder) Fail(module.GetLastError());
  decoder->SetExpand();
  decoder->SetStripAlpha();
  decoder->SetStrip16();
  if (!decoder->ApplyTransforms()) Fail(module.GetLastError());
  PpmWriter writer(out, decoder->GetWidth(), decoder->GetHeight());
  std::vector<uint8_t> row(decoder->GetRowBytes());
  for (int line = 0; line < decoder->GetHeight(); line++) {
    if (!decoder->GetRow(0, line, row.data())) Fail(module.GetLastError());
    writer.Write(row.data(), size_t(decoder->GetWidth()) * 3);
  }
  delete decoder;
}

struct BmpClient {
  PieceReader* reader;
  const BmpModule::ImageInfo* info;
  std::vector<uint8_t>* rgb;
};

void DecodeBmp(const char* path, const char* out) {
  PieceReader reader(path);
  BmpModule module;
  std::vector<uint8_t> rgb;
  BmpModule::ImageInfo info = {};
  BmpClient client{&reader, &info, &rgb};
  module.seek_callback = [](void* c, uint32_t offset) {
    static_cast<BmpClient*>(c)->reader->SeekTo(offset);
    return 1;
  };
  module.row_callback = [](void* c, int32_t row, const uint8_t* data) {
    auto* self = static_cast<BmpClient*>(c);
    const BmpModule::ImageInfo& info = *self->info;
    uint8_t* target = self->rgb->data() + size_t(row) * size_t(info.width) * 3;
    for (int32_t x = 0; x < info.width; x++, target += 3) {
      if (info.n_comps == 1) {
        const uint32_t entry = data[x] < info.palette_count ? info.palette[data[x]] : 0;
        target[0] = uint8_t(entry >> 16);
        target[1] = uint8_t(entry >> 8);
        target[2] = uint8_t(entry);
      } else {
        const uint8_t* pixel = data + size_t(x) * size_t(info.n_comps);
        target[0] = pixel[2];
        target[1] = pixel[1];
        target[2] = pixel[0];
      }
    }
  };
  BmpDecoder* context = module.Start(&client);
  if (reader.Drive([&] { return module.ReadHeader(context, &info); }, module, context) != 1) {
    Fail(module.GetLastError());
  }
  rgb.resize(size_t(info.width) * size_t(info.height) * 3);
  if (reader.Drive([&] { return module.LoadImage(context); }, module, context) != 1) {
    Fail(module.GetLastError());
  }
  module.Finish(context);
  PpmWriter(out, info.width, info.height).Write(rgb.data(), rgb.size());
}

struct GifClient {
  PieceReader* reader;
  uint8_t palette[3 * 256];  // entries past the file's stay black
  int32_t width;
  std::vector<uint8_t>* rgb;
};

void DecodeGif(const char* path, const char* out) {
  PieceReader reader(path);
  GifModule module;
  std::vector<uint8_t> rgb;
  GifClient client{&reader, {}, 0, &rgb};
  module.position_callback = [](void* c, uint32_t* position) {
    *position = static_cast<GifClient*>(c)->reader->window_position();
  };
  // The bench decodes the first frame, which must cover the screen.
  module.frame_callback = [](void* c, uint32_t data_position, const IntRect& rect,
                             int32_t palette_count, const uint8_t* local_palette, int32_t,
                             int32_t, int32_t, int32_t, bool) {
    auto* self = static_cast<GifClient*>(c);
    if (rect.left != 0 || rect.right != self->width) return 0;
    if (local_palette) std::memcpy(self->palette, local_palette, 3 * size_t(palette_count));
    self->reader->SeekTo(data_position);
    return 1;
  };
  module.row_callback = [](void* c, int32_t row, const uint8_t* data) {
    auto* self = static_cast<GifClient*>(c);
    uint8_t* target = self->rgb->data() + size_t(row) * size_t(self->width) * 3;
    for (int32_t x = 0; x < self->width; x++) std::memcpy(target + 3 * x, self->palette + 3 * data[x], 3);
  };
  GifDecoder* context = module.Start(&client);
  GifModule::ScreenInfo screen = {};
  int32_t frames = 0;
  if (reader.Drive([&] { return module.ReadHeader(context, &screen); }, module, context) != 1 ||
      reader.Drive([&] { return module.LoadFrameInfo(context, &frames); }, module, context) != 1 ||
      frames < 1) {
    Fail(module.GetLastError());
  }
  if (screen.palette) std::memcpy(client.palette, screen.palette, 3 * size_t(screen.palette_count));
  client.width = screen.width;
  rgb.resize(size_t(screen.width) * size_t(screen.height) * 3);
  if (reader.Drive([&] { return module.LoadFrame(context, 0); }, module, context) != 1) {
    Fail(module.GetLastError());
  }
  module.Finish(context);
  PpmWriter(out, screen.width, screen.height).Write(rgb.data(), rgb.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) Fail("usage: image_decoders_bench png|bmp|gif FILE OUT.ppm");
  const std::string kind = argv[1];
  if (kind == "png") {
    DecodePng(argv[2], argv[3]);
  } else if (kind == "bmp") {
    DecodeBmp(argv[2], argv[3]);
  } else if (kind == "gif") {
    DecodeGif(argv[2], argv[3]);
  } else {
    Fail("unknown kind " + kind);
  }
  return 0;
}
