// A form XObject as a holder of page objects.
#pragma once

#include "pdf/page/object_holder.h"

class PdfForm : public PdfPageObjectHolder {
 public:
  // Resources are the form's own, else `inherited_resources` (those of the
  // content that uses the form).
  PdfForm(PdfDocument* document, PdfDictionary* inherited_resources, PdfStream* form_stream);

  // A new form over the same stream holding a clone of every object.
  PdfForm* Clone() const;
};
