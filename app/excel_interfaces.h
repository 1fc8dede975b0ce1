// The spreadsheet's automation interfaces, as far as the Excel route uses
// them. Every call carries the locale last among its inputs (always 0).
#pragma once

#include "app/vtable_slots.h"

struct ExcelApplication;
struct ExcelWorkbooks;
struct ExcelWorkbook;

// Position alone decides which method a call reaches. To declare one more, split the filler around
// it and keep the total: a method at slot 60 would turn the 67 slots from 53 into 7, the method
// and 59.
struct ExcelApplicationVtbl {
  DispatchMethods<ExcelApplication> dispatch;
  // Slots 0 to 6 belong to the dispatch block, and 7 + 45 = 52 is get_Workbooks.
  UnusedSlots<45> slots_7_to_51;
  HRESULT (*get_Workbooks)(ExcelApplication* self, LCID locale, ExcelWorkbooks** workbooks);
  UnusedSlots<67> slots_53_to_119;
  // A put has the locale after its value, while a get has it before the out pointer.
  HRESULT (*put_DisplayAlerts)(ExcelApplication* self, VARIANT_BOOL display, LCID locale);
  UnusedSlots<109> slots_121_to_229;
  HRESULT (*Quit)(ExcelApplication* self, LCID locale);
  UnusedSlots<50> slots_231_to_280;
  // The caller owns the returned string and must free it; OwnedBstr::Receive takes it over. Slots
  // 281 to 283 follow one another, so no filler stands between them.
  HRESULT (*get_Version)(ExcelApplication* self, LCID locale, BSTR* version);
  HRESULT (*get_Visible)(ExcelApplication* self, LCID locale, VARIANT_BOOL* visible);
  HRESULT (*put_Visible)(ExcelApplication* self, VARIANT_BOOL visible, LCID locale);
};
KQ_VTABLE_SLOT(ExcelApplicationVtbl, get_Workbooks, 52);
KQ_VTABLE_SLOT(ExcelApplicationVtbl, put_DisplayAlerts, 120);
KQ_VTABLE_SLOT(ExcelApplicationVtbl, Quit, 230);
KQ_VTABLE_SLOT(ExcelApplicationVtbl, get_Version, 281);
KQ_VTABLE_SLOT(ExcelApplicationVtbl, get_Visible, 282);
KQ_VTABLE_SLOT(ExcelApplicationVtbl, put_Visible, 283);

struct ExcelApplication {
  // First member, as the object's memory begins with its table pointer.
  const ExcelApplicationVtbl* lpVtbl;
  static constexpr IID kIid = {0x000208D5, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};

struct ExcelWorkbooksVtbl {
  DispatchMethods<ExcelWorkbooks> dispatch;
  UnusedSlots<12> slots_7_to_18;
  // The file name is a plain BSTR, and the fourteen VARIANT pointers after it are positional: each
  // needs a value even when the option is omitted. The caller releases the returned workbook.
  HRESULT (*Open)(ExcelWorkbooks* self, BSTR file_name, VARIANT* update_links,
                  VARIANT* read_only, VARIANT* format, VARIANT* password,
                  VARIANT* write_reservation_password, VARIANT* ignore_read_only_recommended,
                  VARIANT* origin, VARIANT* delimiter, VARIANT* editable, VARIANT* notify,
                  VARIANT* converter, VARIANT* add_to_recent_files, VARIANT* local,
                  VARIANT* corrupt_load, LCID locale, ExcelWorkbook** workbook);
};
KQ_VTABLE_SLOT(ExcelWorkbooksVtbl, Open, 19);

struct ExcelWorkbooks {
  const ExcelWorkbooksVtbl* lpVtbl;
  static constexpr IID kIid = {0x000208DB, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};

// The print call takes its arguments by value.
struct ExcelWorkbookVtbl {
  DispatchMethods<ExcelWorkbook> dispatch;
  // 7 + 147 = 154, the slot of PrintOut.
  UnusedSlots<147> slots_7_to_153;
  // The callee gets copies of the VARIANT structures, not of the strings they point to. The caller
  // still owns those strings and keeps them alive until the call returns.
  HRESULT (*PrintOut)(ExcelWorkbook* self, VARIANT from, VARIANT to, VARIANT copies,
                      VARIANT preview, VARIANT active_printer, VARIANT print_to_file,
                      VARIANT collate, VARIANT print_to_file_name, LCID locale);
};
KQ_VTABLE_SLOT(ExcelWorkbookVtbl, PrintOut, 154);

struct ExcelWorkbook {
  const ExcelWorkbookVtbl* lpVtbl;
  static constexpr IID kIid = {0x000208DA, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
};
