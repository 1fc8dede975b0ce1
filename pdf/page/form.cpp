/*
 * Sets up a form's content holder from its stream and copies a form with its page objects. A copy
 * shares the document, stream and inherited resources with its source; only the objects are
 * duplicated.
 */
#include "pdf/page/form.h"

#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_stream.h"
#include "pdf/page/page_object.h"

PdfForm::PdfForm(PdfDocument* document, PdfDictionary* inherited_resources, PdfStream* form_stream)
    : PdfPageObjectHolder(true) {
  document_ = document;
  form_stream_ = form_stream;
  inherited_resources_ = inherited_resources;
  dict_ = form_stream ? form_stream->GetDict() : nullptr;
  PdfDictionary* own_resources = dict_ ? dict_->GetDict("Resources") : nullptr;
  // The form's own resources replace the inherited ones as a whole; the two are not merged.
  resources_ = own_resources ? own_resources : inherited_resources;
  LoadTransparencyGroup();
}

PdfForm* PdfForm::Clone() const {
  PdfForm* clone = new PdfForm(document_, inherited_resources_, form_stream_);
  if (!clone) return nullptr;
  PtrList::Node* last = nullptr;
  for (PtrList::Node* node = GetObjectList().GetHeadPosition(); node; node = node->next) {
    PdfPageObject* object = PdfPageObject::Clone(static_cast<PdfPageObject*>(node->data));
    // Inserting after the last new node keeps the source's order, and an object that could not be
    // cloned is left out without breaking the chain.
    if (object) last = clone->InsertObject(last, object);
  }
  return clone;
}
