// The marked-content sequences a page object stands in, outermost first.
#pragma once

#include <cstdint>
#include <vector>

#include "base/byte_string.h"
#include "pdf/page/shared_ref.h"

class PdfDictionary;

enum ContentMarkKind : int32_t {
  kMarkTagOnly = 0,
  kMarkPropertyList = 1,  // a named property list of the resources
  kMarkDirectDict = 2,    // an inline dictionary, copied
  kMarkMcid = 3,
};

class ContentMarkItem {
 public:
  ContentMarkItem(const ByteString& tag, const PdfDictionary* dict, bool direct);
  ContentMarkItem(const ContentMarkItem& other);
  ContentMarkItem(ContentMarkItem&& other) noexcept;
  ContentMarkItem& operator=(const ContentMarkItem&) = delete;
  ~ContentMarkItem();

  const ByteString& GetTag() const { return tag_; }
  int32_t GetKind() const { return kind_; }
  // Kinds 1 and 2: the property list (a copy for kind 2); else null.
  PdfDictionary* GetDict() const { return dict_; }
  int32_t GetMcid() const { return mcid_; }

 private:
  ByteString tag_;
  int32_t kind_ = kMarkTagOnly;
  PdfDictionary* dict_ = nullptr;  // owned for kind 2
  int32_t mcid_ = 0;
};

struct ContentMarks {
  std::vector<ContentMarkItem, ManagedAllocator<ContentMarkItem>> items;
};

class ContentMarkRef : public SharedRef<ContentMarks> {
 public:
  int CountItems() const { return IsNull() ? 0 : static_cast<int>(GetObject()->items.size()); }
  // A dictionary with MCID gives an MCID item; else a copy of a `direct`
  // dictionary, or the named property list itself.
  void AddMark(const ByteString& tag, const PdfDictionary* dict, bool direct);
  // Ends the innermost sequence (EMC).
  void RemoveLastMark();
};
