// The pages of a new document go to its file as they are finished, and leave
// memory: a document of many large pages never has to fit in memory at once.
#pragma once

#include <cstdint>

class PdfCreator;
class PdfDocument;

class PageWriter {
 public:
  // `creator` has started the document's file.
  PageWriter(PdfDocument* document, PdfCreator* creator);

  PdfDocument* document() const { return document_; }

  // Writes the objects made since the last page was written (those of the
  // page just built) and drops them from the document; false when the file
  // does not take them.
  bool WritePage();

 private:
  PdfDocument* document_;
  PdfCreator* creator_;
  uint32_t first_objnum_;  // the first object of the page being built
};
