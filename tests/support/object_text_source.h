// An object source for tests: object texts by number, parsed with the
// syntax parser whenever the table asks.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "pdf/core/pdf_object_source.h"

class PdfCryptoHandler;

namespace kqtest {

class ObjectTextSource : public PdfObjectSource {
 public:
  ObjectTextSource() = default;
  ~ObjectTextSource();
  ObjectTextSource(const ObjectTextSource&) = delete;
  ObjectTextSource& operator=(const ObjectTextSource&) = delete;

  // The body of object `objnum` (what stands between "obj" and "endobj").
  void Add(uint32_t objnum, const std::string& text, uint32_t generation = 0);
  void SetRoot(uint32_t objnum) { root_ = objnum; }
  void SetInfo(uint32_t objnum) { info_ = objnum; }
  // The trailer's ID array as text, such as "[<01> <02>]".
  void SetIDArray(const std::string& text);
  // Without it, the last number is the highest one added.
  void SetLastObjNum(uint32_t objnum) { last_objnum_ = objnum; }
  // Strings and streams are decrypted through it (not owned).
  void SetCryptoHandler(PdfCryptoHandler* crypto) { crypto_ = crypto; }

  // How often the source parsed the object, in full or type only.
  int ParseCount(uint32_t objnum) const;
  int ReloadCount() const { return reloads_; }

  uint32_t GetRootObjNum() override { return root_; }
  uint32_t GetInfoObjNum() override { return info_; }
  PdfObject* ParseIndirectObject(PdfObjectTable* table, uint32_t objnum,
                                 PdfParseContext* context) override;
  uint32_t GetLastObjNum() override;
  PdfArray* GetIDArray() override { return id_array_; }
  PdfDictionary* GetEncryptDict() override { return nullptr; }
  uint32_t GetPermissions() override { return 0xFFFFFFFF; }
  bool IsOwner() override { return true; }
  // A form when its text holds "/Form".
  bool IsFormStream(uint32_t objnum, bool& is_form) override;
  void DeleteIndirectObject(uint32_t objnum) override { objects_.erase(objnum); }
  bool ReloadObject(PdfStream*) override;

 private:
  struct Entry {
    std::string text;
    uint32_t generation;
  };

  std::map<uint32_t, Entry> objects_;
  std::map<uint32_t, int> parse_counts_;
  uint32_t root_ = 0;
  uint32_t info_ = 0;
  uint32_t last_objnum_ = 0;
  PdfArray* id_array_ = nullptr;
  PdfCryptoHandler* crypto_ = nullptr;
  int reloads_ = 0;
};

}  // namespace kqtest
