// The drawing program's automation interfaces, as far as the Visio route
// uses them. Its flags are 16-bit integers.
#pragma once

#include "app/vtable_slots.h"

// Describes three COM objects by the layout of their function tables, so that a call through
// lpVtbl finds its function by position alone. The path runs from the application through
// get_Documents to the collection, whose OpenEx yields the document that Print and Close act on.
// Placeholders fill the gaps between the methods in use, and the check after each table stops
// compilation when a gap is miscounted.
struct VisioApplication;
struct VisioDocuments;
struct VisioDocument;

struct VisioApplicationVtbl {
  DispatchMethods<VisioApplication> dispatch;
  UnusedSlots<4> slots_7_to_10;
  HRESULT (*get_Documents)(VisioApplication* self, VisioDocuments** documents);
  UnusedSlots<4> slots_12_to_15;
  HRESULT (*Quit)(VisioApplication* self);
  // Slots 17 to 97 are 97 - 17 + 1 = 81 entries, which puts get_Visible at 98; naming a method in
  // this gap means splitting the count around it.
  UnusedSlots<81> slots_17_to_97;
  HRESULT (*get_Visible)(VisioApplication* self, SHORT* visible);
  HRESULT (*put_Visible)(VisioApplication* self, SHORT visible);
};
KQ_VTABLE_SLOT(VisioApplicationVtbl, get_Documents, 11);
KQ_VTABLE_SLOT(VisioApplicationVtbl, Quit, 16);
KQ_VTABLE_SLOT(VisioApplicationVtbl, get_Visible, 98);
KQ_VTABLE_SLOT(VisioApplicationVtbl, put_Visible, 99);

struct VisioApplication {
  // The table pointer must stay the first member, because a COM interface pointer points straight
  // at it.
  const VisioApplicationVtbl* lpVtbl;
  static constexpr IID kIid = {0x000D0700, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};

struct VisioDocumentsVtbl {
  DispatchMethods<VisioDocuments> dispatch;
  UnusedSlots<6> slots_7_to_12;
  // By COM's rules the returned document carries a reference that the caller must release.
  HRESULT (*OpenEx)(VisioDocuments* self, BSTR file_name, SHORT flags, VisioDocument** document);
};
KQ_VTABLE_SLOT(VisioDocumentsVtbl, OpenEx, 13);

struct VisioDocuments {
  const VisioDocumentsVtbl* lpVtbl;
  static constexpr IID kIid = {0x000D0706, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};

struct VisioDocumentVtbl {
  DispatchMethods<VisioDocument> dispatch;
  UnusedSlots<30> slots_7_to_36;
  HRESULT (*Close)(VisioDocument* self);
  UnusedSlots<177> slots_38_to_214;
  HRESULT (*Print)(VisioDocument* self, SHORT print_range, LONG from_page, LONG to_page,
                   SHORT scale_to_paper, BSTR printer_name, SHORT print_to_file,
                   BSTR output_file_name, LONG copies, SHORT collate, SHORT colour_as_black);
};
KQ_VTABLE_SLOT(VisioDocumentVtbl, Close, 37);
KQ_VTABLE_SLOT(VisioDocumentVtbl, Print, 215);

struct VisioDocument {
  const VisioDocumentVtbl* lpVtbl;
  static constexpr IID kIid = {0x000D0705, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};
