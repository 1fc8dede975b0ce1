// Shared pieces of the tests that hold our text against poppler's: words of
// a page's text as our text objects place them and as pdftotext finds them,
// and a Type 3 font for the PostScript they have ghostscript write.
#pragma once

#include <string>
#include <vector>

#include "base/wide_string.h"
#include "pdf/page/form.h"
#include "pdf/page/form_object.h"
#include "pdf/page/object_holder.h"
#include "pdf/page/page_object.h"

class PdfPage;

namespace pagetest {

// PostScript defining the Type 3 font /Bars3 (A a triangle, B a bar),
// which ghostscript turns into a Type 3 font of the PDF.
extern const char kBars3FontDefinition[];

struct Word {
  std::string text;  // UTF-8
  double x_min = 0;
  double x_max = 0;
  double baseline = 0;  // in y-down page space; pdftotext's words leave it 0
};

std::string Utf8(const WideString& text);

// Calls visit(object, matrix to the page) for every object of the holder
// and, after each form object, for the objects of its form.
template <typename Visit>
void ForEachObject(const PdfPageObjectHolder* holder, const Matrix& outer, Visit&& visit) {
  for (PtrList::Node* node = holder->GetObjectList().GetHeadPosition(); node; node = node->next) {
    const auto* object = static_cast<const PdfPageObject*>(node->data);
    visit(object, outer);
    if (object->GetKind() != kFormObject) continue;
    const auto* form = static_cast<const PdfFormObject*>(object);
    Matrix matrix = form->matrix;
    matrix.Concat(outer);
    if (form->form) ForEachObject(form->form, matrix, visit);
  }
}

// The characters of every text object on the page, forms' included, split
// into words at spaces by the font's Unicode text (a writer that re-encodes
// a font may give code 32 to another glyph), the CJK collections' wide
// spaces among them.
std::vector<Word> OurWords(const PdfPage* page);

// pdftotext -bbox words of page `number`, counted from 1.
std::vector<Word> PdftotextWords(const std::string& path, int number = 1);

}  // namespace pagetest
