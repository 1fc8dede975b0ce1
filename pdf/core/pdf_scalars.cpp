/*
 * Reads numbers from text and changes numbers and references in place, each setter marking the
 * object modified after storing its value.
 */
#include "pdf/core/pdf_scalars.h"

#include "pdf/core/pdf_object_table.h"

PdfNumber::PdfNumber(ByteStringView text) : PdfObject(kPdfNumber) {
  bool is_integer = false;
  ParseNumber(text, &is_integer, &value_);
  is_integer_ = is_integer;
}

void PdfNumber::SetNumber(float value) {
  is_integer_ = 0;
  value_.real = value;
  SetModified();
}

void PdfReference::SetRef(PdfObjectTable* table, uint32_t objnum) {
  table_ = table;
  ref_objnum_ = objnum;
  SetModified();
}

// The table is asked on each call; no target is cached here.
PdfObject* PdfReference::GetTarget(PdfParseContext* context) const {
  return table_ ? table_->GetIndirectObject(ref_objnum_, context) : nullptr;
}
