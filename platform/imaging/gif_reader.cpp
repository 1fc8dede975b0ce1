// GIF through giflib, read record by record up to the first frame, which is
// placed on the logical screen (the rest of the screen takes the background
// colour). The palette is the frame's own or the global one, with the
// transparent entry's alpha cleared.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/imaging/image_layout.h"

namespace kq {
namespace {

int ReadGifBytes(GifFileType* gif, GifByteType* data, int size) {
  auto* input = static_cast<ImageInput*>(gif->UserData);
  return size <= 0 ? 0 : static_cast<int>(input->Read(data, static_cast<size_t>(size)));
}

// Skips extensions up to the first image descriptor, noting the
// transparent index of a graphic control extension.
bool ReadToFirstFrame(GifFileType* gif, int* transparent) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
    if (type != EXTENSION_RECORD_TYPE) return false;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      GraphicsControlBlock control;
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
        *transparent = control.TransparentColor;
      }
    }
    while (block) {
      if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
  }
}

std::vector<ARGB> FramePalette(const GifFileType* gif, int transparent) {
  std::vector<ARGB> palette;
  const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
  if (!map) {
    for (ARGB grey = 0; grey < 256; ++grey) palette.push_back(0xFF000000u | grey * 0x010101u);
    return palette;
  }
  const int count = std::min(map->ColorCount, 256);
  for (int i = 0; i < count; ++i) {
    const GifColorType& color = map->Colors[i];
    const ARGB alpha = i == transparent ? 0 : 0xFF000000u;
    palette.push_back(alpha | color.Red << 16 | color.Green << 8 | color.Blue);
  }
  return palette;
}

// The frame's part of the screen, clipped to it.
struct ScreenArea {
  uint32_t left, top, right, bottom;
};

ScreenArea FrameArea(const GifImageDesc& frame, const ImageLayout& layout) {
  const auto clip = [](int64_t value, uint32_t limit) {
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, limit));
  };
  return {clip(frame.Left, layout.width), clip(frame.Top, layout.height),
          clip(int64_t{frame.Left} + frame.Width, layout.width),
          clip(int64_t{frame.Top} + frame.Height, layout.height)};
}

// The background colour where the frame does not reach; filled after the
// frame has decoded, so that a damaged file touches no more than it wrote.
void FillAroundFrame(const ScreenArea& area, uint8_t background, const ImageLayout& layout,
                     const PixelRows& rows) {
  for (uint32_t y = 0; y < layout.height; ++y) {
    uint8_t* row = rows.Row(y);
    if (y < area.top || y >= area.bottom || area.left >= area.right) {
      std::memset(row, background, layout.width);
      continue;
    }
    std::memset(row, background, area.left);
    std::memset(row + area.right, background, layout.width - area.right);
  }
}

GpStatus DecodeFrame(GifFileType* gif, const ImageLayout& layout, const PixelRows& rows) {
  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0) return GpStatus::InvalidParameter;
  const ScreenArea area = FrameArea(frame, layout);
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  // Interlaced frames come in four passes of rows.
  static const int kFirstRow[4] = {0, 4, 2, 1};
  static const int kRowStep[4] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int step = frame.Interlace ? kRowStep[pass] : 1;
    for (int row = frame.Interlace ? kFirstRow[pass] : 0; row < frame.Height; row += step) {
      if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return GpStatus::InvalidParameter;
      const int64_t y = int64_t{frame.Top} + row;
      // A frame starts at or right of the screen's left edge (its offsets
      // are unsigned), so its visible part is its first columns.
      if (y < area.top || y >= area.bottom || area.left >= area.right) continue;
      std::memcpy(rows.Row(static_cast<uint32_t>(y)) + area.left, line.data(),
                  area.right - area.left);
    }
  }
  FillAroundFrame(area, static_cast<uint8_t>(gif->SBackGroundColor), layout, rows);
  return GpStatus::Ok;
}

GpStatus Decode(GifFileType* gif, ImageLayout* layout, const PixelRows* rows) {
  const GpStatus size_status = CheckImageSize(gif->SWidth, gif->SHeight);
  if (size_status != GpStatus::Ok) return size_status;
  int transparent = -1;
  if (!ReadToFirstFrame(gif, &transparent)) return GpStatus::InvalidParameter;
  ImageLayout found;
  found.width = static_cast<uint32_t>(gif->SWidth);
  found.height = static_cast<uint32_t>(gif->SHeight);
  found.format = PixelFormat8bppIndexed;
  found.palette = FramePalette(gif, transparent);
  if (!rows) {
    *layout = std::move(found);
    return GpStatus::Ok;
  }
  if (!SameLayout(*layout, found)) return GpStatus::InvalidParameter;
  return DecodeFrame(gif, *layout, *rows);
}

}  // namespace

GpStatus ReadGifImage(ImageInput& input, ImageLayout* layout, const PixelRows* rows) {
  int error = 0;
  GifFileType* gif = DGifOpen(&input, ReadGifBytes, &error);
  if (!gif) return GpStatus::InvalidParameter;
  const GpStatus status = Decode(gif, layout, rows);
  DGifCloseFile(gif, &error);
  return status;
}

}  // namespace kq
