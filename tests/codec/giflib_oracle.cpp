/*
 * Reads a GIF from memory with giflib's record-level calls and returns its frames for comparison.
 * GiflibFrames loops over the records, gathers graphic-control values in a pending frame, lets
 * ReadImage complete it at the next image and then starts a new one. Any giflib error becomes an
 * exception, and the handle is closed on that path as well as on the normal one.
 */
#include "tests/codec/giflib_oracle.h"

#include <gif_lib.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace kqtest {

namespace {

struct Source {
  const Bytes* file;
  size_t position;
};

// Copies no more than what is left, so the position never passes the end of the file. At the end
// it returns 0, a short read for giflib.
int ReadFromBytes(GifFileType* gif, GifByteType* buffer, int size) {
  auto* source = static_cast<Source*>(gif->UserData);
  const size_t left = source->file->size() - source->position;
  const size_t count = size_t(size) < left ? size_t(size) : left;
  std::memcpy(buffer, source->file->data() + source->position, count);
  source->position += count;
  return int(count);
}

[[noreturn]] void Fail(const char* what, int code) {
  throw std::runtime_error(std::string("giflib: ") + what + ": " + GifErrorString(code));
}

// Needs the descriptor to have been read just before. It leaves the graphic-control fields alone,
// and it reads every line so that the next record follows in the stream.
void ReadImage(GifFileType* gif, GiflibFrame& frame) {
  const GifImageDesc& desc = gif->Image;
  frame.left = desc.Left;
  frame.top = desc.Top;
  frame.width = desc.Width;
  frame.height = desc.Height;
  frame.interlaced = desc.Interlace;
  if (desc.ColorMap) {
    for (int i = 0; i < desc.ColorMap->ColorCount; i++) {
      const GifColorType& c = desc.ColorMap->Colors[i];
      frame.local_palette.insert(frame.local_palette.end(), {c.Red, c.Green, c.Blue});
    }
  }
  frame.rows.assign(size_t(frame.height), Bytes(size_t(frame.width)));
  const std::vector<int> order =
      frame.interlaced ? InterlacedRowOrder(frame.height) : std::vector<int>();
  for (int i = 0; i < frame.height; i++) {
    // Lines come in stored order: in an interlaced frame of ten rows the third line belongs to row
    // 4.
    Bytes& row = frame.rows[size_t(frame.interlaced ? order[size_t(i)] : i)];
    if (DGifGetLine(gif, row.data(), frame.width) != GIF_OK) Fail("line", gif->Error);
  }
}

}  // namespace

std::vector<int> InterlacedRowOrder(int height) {
  std::vector<int> order;
  const int start[] = {0, 4, 2, 1};
  const int step[] = {8, 8, 4, 2};
  // Height 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. A pass that starts at or below
  // the bottom edge adds nothing, so height 1 gives only row 0.
  for (int pass = 0; pass < 4; pass++) {
    for (int row = start[pass]; row < height; row += step[pass]) order.push_back(row);
  }
  return order;
}

std::vector<GiflibFrame> GiflibFrames(const Bytes& file) {
  Source source{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadFromBytes, &error);
  if (!gif) Fail("open", error);
  std::vector<GiflibFrame> frames;
  GiflibFrame pending;
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  try {
    do {
      if (DGifGetRecordType(gif, &type) != GIF_OK) Fail("record", gif->Error);
      if (type == IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetImageDesc(gif) != GIF_OK) Fail("descriptor", gif->Error);
        ReadImage(gif, pending);
        frames.push_back(pending);
        // The reset keeps one frame's delay, transparency and disposal from reaching a later frame
        // that has no graphic control.
        pending = GiflibFrame();
      } else if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) Fail("extension", gif->Error);
        if (code == GRAPHICS_EXT_FUNC_CODE && block) {
          GraphicsControlBlock control;
          // The first byte of a block is its length and the contents start behind it.
          DGifExtensionToGCB(block[0], block + 1, &control);
          pending.delay = control.DelayTime;
          pending.user_input = control.UserInputFlag;
          pending.transparent_index = control.TransparentColor;
          pending.disposal = control.DisposalMode;
        }
        // Each extension is read to its end, marked by a null block, before the next record type
        // is requested.
        while (block) {
          if (DGifGetExtensionNext(gif, &block) != GIF_OK) Fail("extension data", gif->Error);
        }
      }
    } while (type != TERMINATE_RECORD_TYPE);
  } catch (...) {
    DGifCloseFile(gif, &error);
    throw;
  }
  DGifCloseFile(gif, &error);
  return frames;
}

}  // namespace kqtest
