// The modules through which the document core reaches the page model: the
// page module and the render module each attach data of their own to every
// document. Until the front end installs its own, the module manager holds
// these bases, whose operations do nothing and return null.
#pragma once

#include "base/memory_manager.h"

class PdfDocument;

// Every module is deleted through its virtual destructor.
class PdfModule : public ManagedObject {
 public:
  virtual ~PdfModule() = default;

 protected:
  PdfModule() = default;
  PdfModule(const PdfModule&) = delete;
  PdfModule& operator=(const PdfModule&) = delete;
};

class PageModuleBase : public PdfModule {
 public:
  // The page module's data for a new document.
  virtual void* CreateDocData(PdfDocument*) { return nullptr; }
  // Releases the document's page module data.
  virtual void ClearDoc(PdfDocument*) {}
};

class RenderModuleBase : public PdfModule {
 public:
  // The render module's data for a new document.
  virtual void* CreateDocData(PdfDocument*) { return nullptr; }
  // Destroys data that CreateDocData made.
  virtual void DestroyDocData(void*) {}
};
