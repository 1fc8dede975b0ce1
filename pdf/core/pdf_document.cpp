#include "pdf/core/pdf_document.h"

#include <memory>

#include "pdf/core/module_manager.h"
#include "pdf/core/pdf_modules.h"
#include "pdf/core/pdf_object_source.h"
#include "pdf/core/pdf_objects.h"

PdfDocument::PdfDocument(PdfObjectSource* source) : table_(source) {
  if (ModuleManager* modules = ModuleManager::Get()) {
    if (PageModuleBase* page_module = modules->GetPageModule()) {
      page_module_data_ = page_module->CreateDocData(this);
    }
    if (RenderModuleBase* render_module = modules->GetRenderModule()) {
      render_module_data_ = render_module->CreateDocData(this);
    }
  }
}

PdfDocument::~PdfDocument() {
  ClearAll();
  ModuleManager* modules = ModuleManager::Get();
  if (render_module_data_ && modules && modules->GetRenderModule()) {
    modules->GetRenderModule()->DestroyDocData(render_module_data_);
  }
  if (page_module_data_ && modules && modules->GetPageModule()) {
    modules->GetPageModule()->ClearDoc(this);
  }
}

void PdfDocument::LoadDoc() {
  PdfObjectSource* source = table_.GetSource();
  if (!source) return;
  PdfObject* root = table_.GetIndirectObject(source->GetRootObjNum());
  // The catalog is a dictionary: a stream whose dictionary reads like one
  // (an object stream that names the pages, say) is none, and a copy would
  // leave it out as the container it is.
  root_ = root && !root->AsStream() ? root->GetDict() : nullptr;
  if (!root_) return;
  PdfObject* info = table_.GetIndirectObject(source->GetInfoObjNum());
  info_ = info ? info->GetDict() : nullptr;
  if (const PdfArray* id = source->GetIDArray()) {
    id1_ = id->GetString(0u);
    id2_ = id->GetString(1u);
  }
  page_list_.SetSize(0);
  page_search_.clear();
  page_list_.SetSize(CountPages());
}

bool PdfDocument::CreateNewDoc() {
  using Dict = std::unique_ptr<PdfDictionary, PdfObjectRelease>;
  Dict catalog(new PdfDictionary());
  Dict pages(new PdfDictionary());
  Dict info(new PdfDictionary());
  // Built whole before the document takes them: a tree short of a part
  // would be written as a broken file.
  const bool made = catalog && pages && info && catalog->SetAtName("Type", "Catalog") &&
                    pages->SetAtName("Type", "Pages") && pages->SetAtNumber("Count", 0);
  PdfObject* kids = made ? new PdfArray() : nullptr;
  if (!kids) return false;
  pages->SetAt("Kids", kids);
  root_ = catalog.release();
  table_.AddIndirectObject(root_);
  const uint32_t pages_objnum = table_.AddIndirectObject(pages.release());
  info_ = info.release();
  table_.AddIndirectObject(info_);
  return root_->SetAtReference("Pages", &table_, pages_objnum);
}

bool PdfDocument::IsFormXObject(uint32_t objnum, bool& is_form) {
  is_form = false;
  if (PdfObject* object = table_.GetLoadedObject(objnum)) {
    const PdfStream* stream = object->AsStream();
    is_form = stream && stream->GetDict() && stream->GetDict()->GetString("Subtype") == "Form";
    return true;
  }
  PdfObjectSource* source = table_.GetSource();
  return source ? source->IsFormStream(objnum, is_form) : true;
}
