// The ET spreadsheet's automation interfaces, as far as the ET route uses
// them. They follow the spreadsheet's declarations (excel_interfaces.h) at
// slots of their own, without a locale argument.
#pragma once

#include "app/vtable_slots.h"

struct EtApplication;
struct EtWorkbooks;
struct EtWorkbook;

// The order and size of the members fix each method's slot, so a member added, removed or moved
// shifts every call after it. The dispatch block comes first, and ReleaseReference reaches Release
// through it by name.
struct EtApplicationVtbl {
  DispatchMethods<EtApplication> dispatch;
  // The dispatch block fills slots 0 to 6; nine more bring get_Workbooks to 16.
  UnusedSlots<9> slots_7_to_15;
  HRESULT (*get_Workbooks)(EtApplication* self, EtWorkbooks** workbooks);
  UnusedSlots<4> slots_17_to_20;
  HRESULT (*get_Visible)(EtApplication* self, VARIANT_BOOL* visible);
  HRESULT (*put_Visible)(EtApplication* self, VARIANT_BOOL visible);
  // 23 + 59 = 82, the slot of Quit.
  UnusedSlots<59> slots_23_to_81;
  HRESULT (*Quit)(EtApplication* self);
};
KQ_VTABLE_SLOT(EtApplicationVtbl, get_Workbooks, 16);
KQ_VTABLE_SLOT(EtApplicationVtbl, get_Visible, 21);
KQ_VTABLE_SLOT(EtApplicationVtbl, put_Visible, 22);
KQ_VTABLE_SLOT(EtApplicationVtbl, Quit, 82);

struct EtApplication {
  // Must stay the first member, since a COM interface pointer points at the table pointer. The
  // static kIid takes no room in the object.
  const EtApplicationVtbl* lpVtbl;
  // TryCall and Call put this into the AutomationError they throw, to tell which interface failed.
  static constexpr IID kIid = {0x45541001, 0x5750, 0x5300,
                               {0x4B, 0x49, 0x4E, 0x47, 0x53, 0x4F, 0x46, 0x54}};
};

struct EtWorkbooksVtbl {
  DispatchMethods<EtWorkbooks> dispatch;
  UnusedSlots<14> slots_7_to_20;
  // Arguments go by position, so an omitted one still needs a VARIANT, such as MissingArgument().
  // The file name is a VARIANT too, unlike the BSTR of ExcelWorkbooks. The workbook comes back
  // with a reference that the caller must release.
  HRESULT (*Open)(EtWorkbooks* self, VARIANT* file_name, VARIANT* update_links,
                  VARIANT* read_only, VARIANT* format, VARIANT* password,
                  VARIANT* write_reservation_password, VARIANT* ignore_read_only_recommended,
                  VARIANT* origin, VARIANT* delimiter, VARIANT* editable, VARIANT* notify,
                  VARIANT* converter, VARIANT* add_to_recent_files, EtWorkbook** workbook);
};
KQ_VTABLE_SLOT(EtWorkbooksVtbl, Open, 21);

struct EtWorkbooks {
  const EtWorkbooksVtbl* lpVtbl;
  static constexpr IID kIid = {0x45541002, 0x5750, 0x5300,
                               {0x4B, 0x49, 0x4E, 0x47, 0x53, 0x4F, 0x46, 0x54}};
};

struct EtWorkbookVtbl {
  DispatchMethods<EtWorkbook> dispatch;
  UnusedSlots<38> slots_7_to_44;
  // Takes pointers, where ExcelWorkbook's PrintOut takes the VARIANTs themselves; the two calls
  // are not interchangeable.
  HRESULT (*PrintOut)(EtWorkbook* self, VARIANT* from, VARIANT* to, VARIANT* copies,
                      VARIANT* preview, VARIANT* active_printer, VARIANT* print_to_file,
                      VARIANT* collate, VARIANT* print_to_file_name);
};
KQ_VTABLE_SLOT(EtWorkbookVtbl, PrintOut, 45);

struct EtWorkbook {
  const EtWorkbookVtbl* lpVtbl;
  static constexpr IID kIid = {0x45541003, 0x5750, 0x5300,
                               {0x4B, 0x49, 0x4E, 0x47, 0x53, 0x4F, 0x46, 0x54}};
};
