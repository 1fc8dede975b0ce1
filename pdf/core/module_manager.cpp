/*
 * Holds the single process-wide manager through which library code reaches codecs, page and render
 * modules, data file paths and security handlers. Create comes before use; setters and
 * registrations then fill the slots and maps that the lookups read. The manager deletes its page,
 * render and third modules and its folder entries, but not the codec manager or the handler
 * parameters.
 */
#include "pdf/core/module_manager.h"

#include "codec/codec_module_manager.h"
#include "pdf/core/pdf_modules.h"
#include "pdf/core/resource_path.h"

namespace {

ModuleManager* g_module_manager = nullptr;

// The default module of the slot no front end fills.
class DefaultModule : public PdfModule {};

constexpr char kParameterPrefix[] = "_param_";

}  // namespace

// Allocated on the heap because the folder map stores plain pointers; the destructor casts them
// back to delete them.
struct ModuleManager::ResourceFolder : ManagedObject {
  ByteString path;
};

// A repeated call keeps the existing manager together with everything registered in it.
void ModuleManager::Create() {
  if (!g_module_manager) g_module_manager = new ModuleManager();
}

ModuleManager* ModuleManager::Get() { return g_module_manager; }

void ModuleManager::Destroy() {
  delete g_module_manager;
  g_module_manager = nullptr;
}

// The page and render slots start with base modules, so their getters return null only after a
// setter was given null.
ModuleManager::ModuleManager()
    : render_module_(new RenderModuleBase()),
      page_module_(new PageModuleBase()),
      third_module_(new DefaultModule()),
      security_handlers_(10),
      memory_manager_(::GetMemoryManager()) {
  InitializeCriticalSection(&lock_);
}

ModuleManager::~ModuleManager() {
  for (int32_t position = folders_.GetStartPosition(); position;) {
    delete static_cast<ResourceFolder*>(folders_.GetNextValue(position));
  }
  delete page_module_;
  delete render_module_;
  delete third_module_;
  DeleteCriticalSection(&lock_);
}

FaxModule* ModuleManager::GetFaxModule() const { return codecs_ ? codecs_->fax_module : nullptr; }

JpegModule* ModuleManager::GetJpegModule() const {
  return codecs_ ? codecs_->jpeg_module : nullptr;
}

IccModule* ModuleManager::GetIccModule() const { return codecs_ ? codecs_->icc_module : nullptr; }

FlateModule* ModuleManager::GetFlateModule() const {
  return codecs_ ? codecs_->flate_module : nullptr;
}

void ModuleManager::SetPageModule(PageModuleBase* module) {
  // The old module is deleted first, so pointers to it end here and the new module must be a
  // different object.
  delete page_module_;
  page_module_ = module;
}

void ModuleManager::SetRenderModule(RenderModuleBase* module) {
  delete render_module_;
  render_module_ = module;
}

int ModuleManager::RequestResourcePackage(const char* package_name) const {
  return missing_package_ ? missing_package_(package_name) : 0;
}

void ModuleManager::ReportUnsupported(int code, const char* text) const {
  if (unsupported_feature_) unsupported_feature_(code, text);
}

void ModuleManager::SetResourcePath(ByteStringView package_name, ByteStringView folder) {
  if (package_name.IsEmpty()) {
    default_folder_ = folder;
    return;
  }
  void* existing = nullptr;
  if (folders_.Lookup(package_name, existing)) {
    // Changing the entry in place keeps the map's pointer; storing a new entry would lose the old
    // one, which nothing else frees.
    static_cast<ResourceFolder*>(existing)->path = folder;
    return;
  }
  auto* entry = new ResourceFolder();
  if (!entry) return;
  entry->path = folder;
  folders_.SetAt(package_name, entry);
}

ByteString ModuleManager::ResourcePath(ByteStringView package_name,
                                       ByteStringView file_name) const {
  void* entry = nullptr;
  // A registered package uses its folder even when that folder is empty or lacks the file; only an
  // unregistered or empty name falls through to the default.
  if (!package_name.IsEmpty() && folders_.Lookup(package_name, entry)) {
    return JoinResourcePath(static_cast<ResourceFolder*>(entry)->path, file_name);
  }
  if (!default_folder_.IsEmpty()) return JoinResourcePath(default_folder_, file_name);
  return JoinResourcePath(ProgramFolder(), file_name);
}

void ModuleManager::RegisterSecurityHandler(ByteStringView filter_name,
                                            SecurityHandlerCreator creator, void* parameter) {
  // A filter "Abc" fills two keys, "Abc" and "_param_Abc". Registering it again replaces both.
  security_handlers_[filter_name] = reinterpret_cast<void*>(creator);
  security_handlers_[ByteString(kParameterPrefix, filter_name)] = parameter;
}

PdfSecurityHandler* ModuleManager::CreateSecurityHandler(ByteStringView filter_name) const {
  // Parameters share the map: a filter name from a file that reads as a
  // parameter's key must not be called as a creator.
  const ByteStringView prefix(kParameterPrefix);
  // The length is compared first, so that the seven-character view never reaches past a shorter
  // name.
  if (filter_name.GetLength() >= prefix.GetLength() &&
      ByteStringView(filter_name.GetPtr(), prefix.GetLength()) == prefix) {
    return nullptr;
  }
  void* creator = nullptr;
  if (!security_handlers_.Lookup(filter_name, creator) || !creator) return nullptr;
  void* parameter = nullptr;
  security_handlers_.Lookup(ByteString(kParameterPrefix, filter_name), parameter);
  return reinterpret_cast<SecurityHandlerCreator>(creator)(parameter);
}
