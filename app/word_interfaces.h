// The word processor's automation interfaces, as far as the Word route uses
// them.
#pragma once

#include "app/vtable_slots.h"

// Lays out the function tables of the application, its document collection, an opened document and
// the options object. The application is the root: get_Documents leads to the collection, whose
// Open yields a document, and get_Options leads to the background printing setting. Printing goes
// through the application's PrintOut, not through the document. The order of the members and the
// placeholder counts are the contract with the application, and the slot checks stop compilation
// when a method in use shifts.
struct WordApplication;
struct WordDocuments;
struct WordDocument;
struct WordOptions;

struct WordApplicationVtbl {
  DispatchMethods<WordApplication> dispatch;
  UnusedSlots<4> slots_7_to_10;
  HRESULT (*get_Documents)(WordApplication* self, WordDocuments** documents);
  UnusedSlots<21> slots_12_to_32;
  // VARIANT_BOOL is -1 for true and 0 for false, so compare with VARIANT_FALSE rather than with 1.
  HRESULT (*get_Visible)(WordApplication* self, VARIANT_BOOL* visible);
  HRESULT (*put_Visible)(WordApplication* self, VARIANT_BOOL visible);
  // The returned string belongs to the caller, who frees it with SysFreeString.
  HRESULT (*get_Version)(WordApplication* self, BSTR* version);
  UnusedSlots<60> slots_36_to_95;
  HRESULT (*get_Options)(WordApplication* self, WordOptions** options);
  UnusedSlots<1> slot_97;
  HRESULT (*put_DisplayAlerts)(WordApplication* self, LONG level);
  UnusedSlots<21> slots_99_to_119;
  // Optional arguments still need a VARIANT each; COM's way to leave one out is type VT_ERROR with
  // DISP_E_PARAMNOTFOUND.
  HRESULT (*Quit)(WordApplication* self, VARIANT* save_changes, VARIANT* original_format,
                  VARIANT* route_document);
  UnusedSlots<74> slots_121_to_194;
  // All 19 arguments have the same type, so the compiler accepts two that are swapped; only their
  // order tells them apart. file_name stands between collate and active_printer, unlike in the WPS
  // method of the same name.
  HRESULT (*PrintOut)(WordApplication* self, VARIANT* background, VARIANT* append,
                      VARIANT* range, VARIANT* output_file_name, VARIANT* from, VARIANT* to,
                      VARIANT* item, VARIANT* copies, VARIANT* pages, VARIANT* page_type,
                      VARIANT* print_to_file, VARIANT* collate, VARIANT* file_name,
                      VARIANT* active_printer, VARIANT* manual_duplex_print,
                      VARIANT* print_zoom_column, VARIANT* print_zoom_row,
                      VARIANT* print_zoom_paper_width, VARIANT* print_zoom_paper_height);
};
KQ_VTABLE_SLOT(WordApplicationVtbl, get_Documents, 11);
KQ_VTABLE_SLOT(WordApplicationVtbl, get_Visible, 33);
KQ_VTABLE_SLOT(WordApplicationVtbl, put_Visible, 34);
KQ_VTABLE_SLOT(WordApplicationVtbl, get_Version, 35);
KQ_VTABLE_SLOT(WordApplicationVtbl, get_Options, 96);
KQ_VTABLE_SLOT(WordApplicationVtbl, put_DisplayAlerts, 98);
KQ_VTABLE_SLOT(WordApplicationVtbl, Quit, 120);
KQ_VTABLE_SLOT(WordApplicationVtbl, PrintOut, 195);

struct WordApplication {
  const WordApplicationVtbl* lpVtbl;
  static constexpr IID kIid = {0x00020970, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};

struct WordDocumentsVtbl {
  DispatchMethods<WordDocuments> dispatch;
  UnusedSlots<15> slots_7_to_21;
  // Sixteen VARIANT arguments come before the result, and file_name is the first of them.
  HRESULT (*Open)(WordDocuments* self, VARIANT* file_name, VARIANT* confirm_conversions,
                  VARIANT* read_only, VARIANT* add_to_recent_files, VARIANT* password_document,
                  VARIANT* password_template, VARIANT* revert,
                  VARIANT* write_password_document, VARIANT* write_password_template,
                  VARIANT* format, VARIANT* encoding, VARIANT* visible, VARIANT* open_and_repair,
                  VARIANT* document_direction, VARIANT* no_encoding_dialog,
                  VARIANT* xml_transform, WordDocument** document);
};
KQ_VTABLE_SLOT(WordDocumentsVtbl, Open, 22);

struct WordDocuments {
  const WordDocumentsVtbl* lpVtbl;
  static constexpr IID kIid = {0x0002096C, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};

// The opened document is only held, never called.
struct WordDocumentVtbl {
  // The common slots include IUnknown's Release, which is enough to let the document go.
  DispatchMethods<WordDocument> dispatch;
};

// There is no kIid here: the pointer arrives already typed from Open.
struct WordDocument {
  const WordDocumentVtbl* lpVtbl;
};

struct WordOptionsVtbl {
  DispatchMethods<WordOptions> dispatch;
  // The 42 placeholders after the seven common slots put the getter at 7 + 42 = 49 and the setter
  // right behind it.
  UnusedSlots<42> slots_7_to_48;
  HRESULT (*get_PrintBackground)(WordOptions* self, VARIANT_BOOL* background);
  HRESULT (*put_PrintBackground)(WordOptions* self, VARIANT_BOOL background);
};
KQ_VTABLE_SLOT(WordOptionsVtbl, get_PrintBackground, 49);
KQ_VTABLE_SLOT(WordOptionsVtbl, put_PrintBackground, 50);

struct WordOptions {
  const WordOptionsVtbl* lpVtbl;
  static constexpr IID kIid = {0x000209B7, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};
