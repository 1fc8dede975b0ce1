// The PDF library's one global object: the codec module manager and its
// modules, the page and render modules, the folders where data files are
// looked for, the host's callbacks, and the creators of security handlers
// registered by filter name.
#pragma once

#include <cstdint>

#include "base/byte_string.h"
#include "base/compact_string_map.h"
#include "base/string_to_ptr_map.h"
#include "platform/core/critical_section.h"

struct CodecModuleManager;
class FaxModule;
class FlateModule;
class IccModule;
class JpegModule;
class PageModuleBase;
class PdfModule;
class PdfSecurityHandler;
class RenderModuleBase;

// Host callbacks: a resource package is missing (non-zero: it was
// installed), a feature is not supported, no security handler exists for a
// filter.
using MissingPackageCallback = int (*)(const char* package_name);
using UnsupportedFeatureCallback = void (*)(int code, const char* text);
using MissingSecurityHandlerCallback = void (*)(const char* filter_name);

using SecurityHandlerCreator = PdfSecurityHandler* (*)(void* parameter);

class ModuleManager : public ManagedObject {
 public:
  // Read buffer size of every syntax parser.
  static constexpr uint32_t kDefaultSyntaxBufferSize = 512;

  static void Create();
  // Null before Create and after Destroy.
  static ModuleManager* Get();
  static void Destroy();

  ModuleManager();
  ~ModuleManager();
  ModuleManager(const ModuleManager&) = delete;
  ModuleManager& operator=(const ModuleManager&) = delete;

  uint32_t GetSyntaxBufferSize() const { return syntax_buffer_size_; }

  // Not owned; null until the front end sets it.
  void SetCodecModuleManager(CodecModuleManager* codecs) { codecs_ = codecs; }
  CodecModuleManager* GetCodecModuleManager() const { return codecs_; }
  // The codec manager's modules; null without a codec manager.
  FaxModule* GetFaxModule() const;
  JpegModule* GetJpegModule() const;
  IccModule* GetIccModule() const;
  FlateModule* GetFlateModule() const;

  // Install a module in place of the current one, which is deleted; null
  // leaves the manager without that module.
  void SetPageModule(PageModuleBase* module);
  void SetRenderModule(RenderModuleBase* module);
  PageModuleBase* GetPageModule() const { return page_module_; }
  RenderModuleBase* GetRenderModule() const { return render_module_; }
  // Install the page model's page and render modules (defined by the page
  // model library, which library start links in).
  void InitPageModule();
  void InitRenderModule();

  void SetMissingPackageCallback(MissingPackageCallback callback) { missing_package_ = callback; }
  void SetUnsupportedFeatureCallback(UnsupportedFeatureCallback callback) {
    unsupported_feature_ = callback;
  }
  void SetMissingSecurityHandlerCallback(MissingSecurityHandlerCallback callback) {
    missing_security_handler_ = callback;
  }
  MissingSecurityHandlerCallback GetMissingSecurityHandlerCallback() const {
    return missing_security_handler_;
  }
  // The missing-package callback's answer; 0 without one.
  int RequestResourcePackage(const char* package_name) const;
  void ReportUnsupported(int code, const char* text) const;

  // A package name keeps its own folder; an empty name sets the default one.
  void SetResourcePath(ByteStringView package_name, ByteStringView folder);
  // The file in the package's folder, else in the default folder, else in
  // the program's own folder.
  ByteString ResourcePath(ByteStringView package_name, ByteStringView file_name) const;

  // Registers the creator of handlers for the filter name and the parameter
  // it is called with.
  void RegisterSecurityHandler(ByteStringView filter_name, SecurityHandlerCreator creator,
                               void* parameter);
  // A new handler from the creator registered for the filter; null without one.
  PdfSecurityHandler* CreateSecurityHandler(ByteStringView filter_name) const;

  MemoryManager* GetMemoryManager() const { return memory_manager_; }
  // For the manager's users; its own operations do not take it.
  CRITICAL_SECTION* GetLock() { return &lock_; }

 private:
  struct ResourceFolder;

  uint32_t syntax_buffer_size_ = kDefaultSyntaxBufferSize;
  CodecModuleManager* codecs_ = nullptr;
  RenderModuleBase* render_module_ = nullptr;
  PageModuleBase* page_module_ = nullptr;
  // A slot the front end never fills; it holds the default module.
  PdfModule* third_module_ = nullptr;
  MissingPackageCallback missing_package_ = nullptr;
  UnsupportedFeatureCallback unsupported_feature_ = nullptr;
  MissingSecurityHandlerCallback missing_security_handler_ = nullptr;
  ByteString default_folder_;
  CompactStringMap folders_;  // package name -> ResourceFolder
  StringToPtrMap security_handlers_;  // filter name -> creator, "_param_" + name -> parameter
  MemoryManager* memory_manager_;
  CRITICAL_SECTION lock_;
};
