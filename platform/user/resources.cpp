/*
 * Keeps one map from instance handle to resource table and answers lookups by number from it. The
 * mutex covers the map alone: a table is searched after the lock is released, so it has to stay
 * alive and unchanged once registered. The finders return pointers into that table, not copies.
 */
#include "platform/user/resources.h"

#include <map>
#include <mutex>

namespace kq {
namespace {

std::mutex resources_mutex;
std::map<HINSTANCE, const ProgramResources*> registered;  // guarded by resources_mutex

const ProgramResources* ResourcesOf(HINSTANCE instance) {
  std::lock_guard<std::mutex> lock(resources_mutex);
  const auto found = registered.find(instance);
  return found == registered.end() ? nullptr : found->second;
}

// The first entry wins when two share an id.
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
  // A numeric name is the number itself stored in the pointer: 101 looks for dialog 101.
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
