/*
 * Takes pictures of single windows or of the whole screen and writes them as PNG files. For a
 * window, its geometry and surface are copied under the window lock, the frame is painted into a
 * memory bitmap, and the surface is laid inside it. A screen picture starts as plain desktop
 * colour and has the visible windows' pictures laid over it. Failures come back as an empty string
 * with a message in `error`.
 */
#include "platform/user/snapshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/imaging/png_writer.h"
#include "platform/machine/machine_root.h"
#include "platform/user/device_context.h"
#include "platform/user/screen.h"
#include "platform/user/window_frame.h"

namespace kq {
namespace {

constexpr size_t kLongestName = 64;
constexpr uint32_t kDesktopPixel = 0xFF3A6EA5;

struct Picture {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  POINT at{};  // the top left on the screen
};

// A top-level window as a user sees it: its frame painted through GDI into
// a memory bitmap, its surface copied inside.
bool FramedPicture(HWND handle, Picture* picture) {
  const std::shared_ptr<Window> window = FindWindowObject(handle);
  if (!window) return false;
  RECT outset;
  RECT rect;
  std::vector<uint32_t> surface;
  {
    // Taken under one lock so that the surface and the rectangle agree in size; the row copies
    // below rely on that.
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    outset = FrameOutset(*window);
    rect = window->rect;
    surface = SurfaceLocked(*window);
  }
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // A 200x100 window with outsets of 4 at the left, right and bottom and 24 at the top gives a
  // 208x128 picture, placed 4 left of and 24 above the window's rectangle.
  picture->width = width + outset.left + outset.right;
  picture->height = height + outset.top + outset.bottom;
  picture->at = {rect.left - outset.left, rect.top - outset.top};
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = CreateCompatibleBitmap(dc, picture->width, picture->height);
  if (!bitmap) {
    DeleteDC(dc);
    return false;
  }
  const HGDIOBJ old = SelectObject(dc, bitmap);
  PaintFrame(dc, handle);
  const auto drawn = LookupHandleOf<GdiBitmap>(bitmap);
  const auto* pixels = reinterpret_cast<const uint32_t*>(drawn->Row(0));
  // Reads the bitmap as one block from row 0, which needs 32-bit rows, top row first, without
  // gaps. The copy outlives the bitmap, deleted below.
  picture->pixels.assign(pixels, pixels + size_t(picture->width) * picture->height);
  for (int y = 0; y < height; ++y) {
    // Surface rows are narrower than picture rows, so each is copied by itself. With the numbers
    // above, surface row 0 starts at pixel 24 * 208 + 4 = 4996.
    std::memcpy(&picture->pixels[size_t(y + outset.top) * picture->width + outset.left],
                &surface[size_t(y) * width], sizeof(uint32_t) * width);
  }
  // GDI does not delete a bitmap properly while it is selected into a device context, so the old
  // one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return true;
}

std::string Write(const std::string& folder, std::string_view name, const Picture& picture,
                  std::string* error) {
  // The name becomes part of the path; since a slash is refused, the file lands directly in the
  // folder.
  if (!IsValidSnapshotName(name)) {
    *error = "'" + std::string(name) + "' is no snapshot name";
    return "";
  }
  const std::string path = folder + "/" + std::string(name) + ".png";
  if (!WritePng(path, picture.pixels.data(), picture.width, picture.height, error)) return "";
  return path;
}

}  // namespace

bool IsValidSnapshotName(std::string_view name) {
  // The length is checked without the ".png" that is added later.
  if (name.empty() || name.size() > kLongestName) return false;
  for (char c : name) {
    const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
    if (!fits) return false;
  }
  return true;
}

std::string SnapWindow(HWND window, const std::string& folder, std::string_view name,
                       std::string* error) {
  Picture picture;
  if (!FramedPicture(window, &picture)) {
    *error = "no window to take a picture of";
    return "";
  }
  return Write(folder, name, picture, error);
}

std::string SnapScreen(const std::string& folder, std::string_view name, std::string* error) {
  const ScreenSize size = CurrentScreenSize();
  Picture screen;
  screen.width = size.width;
  screen.height = size.height;
  screen.pixels.assign(size_t(size.width) * size.height, kDesktopPixel);
  std::vector<HWND> windows;
  {
    std::lock_guard<std::recursive_mutex> lock(WindowLock());
    for (HWND handle : TopLevelWindowsLocked()) {
      const std::shared_ptr<Window> window = FindWindowObject(handle);
      if (window && window->visible()) windows.push_back(handle);
    }
  }
  // The bottom of the Z order first, so the top ends up in front.
  for (auto handle = windows.rbegin(); handle != windows.rend(); ++handle) {
    Picture picture;
    // The lock was released after the handles were gathered, so a window may have closed since; it
    // is left out.
    if (!FramedPicture(*handle, &picture)) continue;
    for (int y = 0; y < picture.height; ++y) {
      const int screen_y = picture.at.y + y;
      // Clips to the screen: a picture at y = -10 loses its first 10 rows, and columns are treated
      // alike.
      if (screen_y < 0 || screen_y >= screen.height) continue;
      for (int x = 0; x < picture.width; ++x) {
        const int screen_x = picture.at.x + x;
        if (screen_x < 0 || screen_x >= screen.width) continue;
        screen.pixels[size_t(screen_y) * screen.width + screen_x] =
            picture.pixels[size_t(y) * picture.width + x];
      }
    }
  }
  return Write(folder, name, screen, error);
}

std::string MachineSnapshotFolder(std::string* error) {
  std::string root;
  if (!LocateMachineRoot(&root, error)) return "";
  const std::string folder = MachineRootEntry(root, "snapshots");
  // A folder that already exists is fine. Only the last level is made, so the root itself has to
  // be there.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot make " + folder + ": " + std::strerror(errno);
    return "";
  }
  return folder;
}

}  // namespace kq
