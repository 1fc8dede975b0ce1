// Any PDF object written as PDF syntax: the text form of the file writer.
#pragma once

#include <cstdint>

#include "base/text_buf.h"
#include "pdf/core/pdf_array.h"

class PdfNumber;
class PdfObject;

// Appends the object; an indirect member is written as "N 0 R", nested direct
// objects in full, stream data raw (decrypted, still encoded). A null
// pointer writes " null".
TextBuf& WriteObjectText(TextBuf& buffer, const PdfObject* object);

// The pieces that every writer of object text shares.
// " N 0 R".
void WriteReferenceText(TextBuf& buffer, uint32_t objnum);
// " 12" or " 1.5". Reals from 2^31 up are printed as whole numbers; read
// back, such text is an integer that no longer fits and wraps, so it keeps
// a ".0".
void WriteNumberText(TextBuf& buffer, const PdfNumber* number);
// "[...]": an indirect element as a reference, any other through
// `write_direct(element)` (which also gets the null of an empty slot).
template <typename WriteDirect>
void WriteArrayText(TextBuf& buffer, const PdfArray* array, WriteDirect&& write_direct) {
  buffer << "[";
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    const PdfObject* element = array->GetElement(i);
    if (element && element->GetObjNum() != 0) {
      WriteReferenceText(buffer, element->GetObjNum());
    } else {
      write_direct(element);
    }
  }
  buffer << "]";
}
