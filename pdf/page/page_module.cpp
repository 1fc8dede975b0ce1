/*
 * Ties the page model to the module manager: InitPageModule installs the module, Current finds it
 * again, and CreateDocData and ClearDoc begin and end a document's resource cache.
 */
#include "pdf/page/page_module.h"

#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_document.h"
#include "pdf/page/doc_resource_cache.h"

void ModuleManager::InitPageModule() { SetPageModule(new PageModule()); }

PageModule* PageModule::Current() {
  ModuleManager* modules = ModuleManager::Get();
  return modules ? dynamic_cast<PageModule*>(modules->GetPageModule()) : nullptr;
}

void* PageModule::CreateDocData(PdfDocument* document) { return new DocResourceCache(document); }

void PageModule::ClearDoc(PdfDocument* document) {
  // The cast must name the type CreateDocData made, so that its destructor runs.
  delete static_cast<DocResourceCache*>(document->GetPageModuleData());
}

// The spaces are members of the module, so callers must not delete them or use them after it is
// gone.
PdfColorSpace* PageModule::GetStockCS(int family) {
  switch (family) {
    case kFamilyDeviceGray:
      return &stock_gray_;
    case kFamilyDeviceRGB:
      return &stock_rgb_;
    case kFamilyDeviceCMYK:
      return &stock_cmyk_;
    case kFamilyPattern:
      return &stock_pattern_;
    default:
      return nullptr;
  }
}
