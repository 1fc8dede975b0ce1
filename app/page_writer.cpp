/*
 * Hands the creator each finished page as the run of objects numbered from `first_objnum_` up, a
 * mark set past the document's existing objects.
 */
#include "app/page_writer.h"

#include "pdf/core/pdf_creator.h"
#include "pdf/core/pdf_document.h"

PageWriter::PageWriter(PdfDocument* document, PdfCreator* creator)
    : document_(document),
      creator_(creator),
      first_objnum_(document->GetTable()->GetLastObjNum() + 1) {}

bool PageWriter::WritePage() {
  const bool written = creator_->WriteHeldObjectsFrom(first_objnum_);
  // The mark moves on even after a failed write.
  first_objnum_ = document_->GetTable()->GetLastObjNum() + 1;
  return written;
}
