// The WPS writer's automation interfaces, as far as the WPS route uses them.
// They follow the word processor's declarations (word_interfaces.h) at
// slots of their own.
#pragma once

#include "app/vtable_slots.h"

// Declares the function tables of a writer that is driven much like the word processor but numbers
// its methods differently, so an object of one family must not be called through the other's
// tables. From the application, get_Documents leads to the collection, and Open there yields a
// document. Here the document itself carries PrintOut, so its table reaches far beyond the common
// slots. Quit belongs to the application and takes the same three arguments as the word
// processor's.
struct WpsApplication;
struct WpsDocuments;
struct WpsDocument;

struct WpsApplicationVtbl {
  DispatchMethods<WpsApplication> dispatch;
  UnusedSlots<10> slots_7_to_16;
  HRESULT (*get_Documents)(WpsApplication* self, WpsDocuments** documents);
  UnusedSlots<8> slots_18_to_25;
  HRESULT (*get_Visible)(WpsApplication* self, VARIANT_BOOL* visible);
  HRESULT (*put_Visible)(WpsApplication* self, VARIANT_BOOL visible);
  UnusedSlots<10> slots_28_to_37;
  HRESULT (*Quit)(WpsApplication* self, VARIANT* save_changes, VARIANT* original_format,
                  VARIANT* route_document);
};
KQ_VTABLE_SLOT(WpsApplicationVtbl, get_Documents, 17);
KQ_VTABLE_SLOT(WpsApplicationVtbl, get_Visible, 26);
KQ_VTABLE_SLOT(WpsApplicationVtbl, put_Visible, 27);
KQ_VTABLE_SLOT(WpsApplicationVtbl, Quit, 38);

struct WpsApplication {
  const WpsApplicationVtbl* lpVtbl;
  // The first two fields equal those of WordApplication's id, but the third and the last eight
  // bytes differ, so neither id can stand in for the other.
  static constexpr IID kIid = {0x00020970, 0x0000, 0x4B30,
                               {0xA9, 0x77, 0xD2, 0x14, 0x85, 0x20, 0x36, 0xFE}};
};

struct WpsDocumentsVtbl {
  DispatchMethods<WpsDocuments> dispatch;
  // One placeholder fewer than in the word processor's table: 7 + 14 puts Open at slot 21 instead
  // of 22, with the same argument list.
  UnusedSlots<14> slots_7_to_20;
  HRESULT (*Open)(WpsDocuments* self, VARIANT* file_name, VARIANT* confirm_conversions,
                  VARIANT* read_only, VARIANT* add_to_recent_files, VARIANT* password_document,
                  VARIANT* password_template, VARIANT* revert,
                  VARIANT* write_password_document, VARIANT* write_password_template,
                  VARIANT* format, VARIANT* encoding, VARIANT* visible, VARIANT* open_and_repair,
                  VARIANT* document_direction, VARIANT* no_encoding_dialog,
                  VARIANT* xml_transform, WpsDocument** document);
};
KQ_VTABLE_SLOT(WpsDocumentsVtbl, Open, 21);

struct WpsDocuments {
  const WpsDocumentsVtbl* lpVtbl;
  static constexpr IID kIid = {0x0002096C, 0x0000, 0x4B30,
                               {0xA9, 0x77, 0xD2, 0x14, 0x85, 0x20, 0x36, 0xFE}};
};

struct WpsDocumentVtbl {
  DispatchMethods<WpsDocument> dispatch;
  UnusedSlots<114> slots_7_to_120;
  // Takes 18 arguments where WordApplication's PrintOut takes 19: there is no file_name, so
  // active_printer follows collate directly. Passing the longer list's order would move
  // active_printer and everything after it one place off.
  HRESULT (*PrintOut)(WpsDocument* self, VARIANT* background, VARIANT* append, VARIANT* range,
                      VARIANT* output_file_name, VARIANT* from, VARIANT* to, VARIANT* item,
                      VARIANT* copies, VARIANT* pages, VARIANT* page_type,
                      VARIANT* print_to_file, VARIANT* collate, VARIANT* active_printer,
                      VARIANT* manual_duplex_print, VARIANT* print_zoom_column,
                      VARIANT* print_zoom_row, VARIANT* print_zoom_paper_width,
                      VARIANT* print_zoom_paper_height);
};
KQ_VTABLE_SLOT(WpsDocumentVtbl, PrintOut, 121);

struct WpsDocument {
  const WpsDocumentVtbl* lpVtbl;
  static constexpr IID kIid = {0x0002096B, 0x0000, 0x4B30,
                               {0xA9, 0x77, 0xD2, 0x14, 0x85, 0x20, 0x36, 0xFE}};
};
