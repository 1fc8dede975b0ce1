#include "platform/user/resources.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/core/handle_table.h"
#include "platform/core/last_error.h"

namespace kq {

class IconObject : public HandleObject {
 public:
  explicit IconObject(const IconResource& icon) : icon(icon) {}
  const IconResource icon;
};

namespace {

std::mutex resources_mutex;
std::map<HINSTANCE, const ProgramResources*> registered;  // guarded by resources_mutex
std::map<const IconResource*, HICON> loaded_icons;        // guarded by resources_mutex

const ProgramResources* ResourcesOf(HINSTANCE instance) {
  std::lock_guard<std::mutex> lock(resources_mutex);
  const auto found = registered.find(instance);
  return found == registered.end() ? nullptr : found->second;
}

template <typename Resource>
const Resource* FindById(const std::vector<Resource>& table, int id) {
  for (const Resource& resource : table) {
    if (resource.id == id) return &resource;
  }
  return nullptr;
}

}  // namespace

void RegisterResources(HINSTANCE instance, const ProgramResources* resources) {
  std::lock_guard<std::mutex> lock(resources_mutex);
  registered[instance] = resources;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name) {
  const ProgramResources* resources = ResourcesOf(instance);
  if (!resources || !name || !IS_INTRESOURCE(name)) return nullptr;
  return FindById(resources->dialogs, static_cast<int>(reinterpret_cast<uintptr_t>(name)));
}

const BitmapResource* FindBitmapResource(HINSTANCE instance, int id) {
  const ProgramResources* resources = ResourcesOf(instance);
  return resources ? FindById(resources->bitmaps, id) : nullptr;
}

const IconResource* FindIconResource(HINSTANCE instance, int id) {
  const ProgramResources* resources = ResourcesOf(instance);
  return resources ? FindById(resources->icons, id) : nullptr;
}

}  // namespace kq

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  const kq::IconResource* icon =
      name && IS_INTRESOURCE(name)
          ? kq::FindIconResource(instance, static_cast<int>(reinterpret_cast<uintptr_t>(name)))
          : nullptr;
  if (!icon) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(kq::resources_mutex);
  HICON& handle = kq::loaded_icons[icon];
  if (!handle)
    handle = static_cast<HICON>(kq::RegisterHandle(std::make_shared<kq::IconObject>(*icon)));
  return handle;
}
