// Where a document's object table loads the objects it does not hold yet:
// the file parser, or a test's own source.
#pragma once

#include <cstdint>

class PdfArray;
class PdfDictionary;
class PdfObject;
class PdfObjectTable;
class PdfStream;
struct PdfParseContext;

class PdfObjectSource {
 public:
  // The object numbers of the trailer's Root and Info; 0 when absent.
  virtual uint32_t GetRootObjNum() = 0;
  virtual uint32_t GetInfoObjNum() = 0;
  // A new object for the number, its references pointing into `table`; null
  // when absent. A type-only context gets the type and no object.
  virtual PdfObject* ParseIndirectObject(PdfObjectTable* table, uint32_t objnum,
                                         PdfParseContext* context) = 0;
  virtual uint32_t GetLastObjNum() = 0;
  // The trailer's ID array, null when there is none.
  virtual PdfArray* GetIDArray() = 0;
  virtual PdfDictionary* GetEncryptDict() = 0;
  virtual uint32_t GetPermissions() = 0;
  virtual bool IsOwner() = 0;
  // Whether an object not loaded yet is a form XObject, without loading it.
  virtual bool IsFormStream(uint32_t objnum, bool& is_form) = 0;
  virtual void DeleteIndirectObject(uint32_t objnum) = 0;
  // Re-reads the dictionary and file position of a stream whose data stays
  // in the file.
  virtual bool ReloadObject(PdfStream* stream) = 0;

 protected:
  PdfObjectSource() = default;
  ~PdfObjectSource() = default;
};
