// One PDF document in memory: its indirect objects, its Catalog and Info
// dictionaries, the two strings of its file identifier and the list of its
// pages. A new document starts empty; a parsed one loads objects from its
// source (the file parser) on demand.
#pragma once

#include <cstdint>
#include <vector>

#include "base/basic_array.h"
#include "base/byte_string.h"
#include "base/memory_manager.h"
#include "base/private_data.h"
#include "pdf/core/pdf_object_table.h"

class PdfDictionary;
class PdfObject;
class PdfObjectSource;
class PdfStream;

// Work done on page trees by the calling thread: pages inserted, and page
// tree nodes (pages and the nodes above them) stepped over to find, count
// or insert pages or to tell which pages share content. Adding the n-th
// page must cost the same whatever n; these counts show it without a clock.
struct PageTreeWork {
  uint64_t pages_inserted = 0;
  uint64_t nodes_visited = 0;
};

class PdfDocument : public PrivateData {
 public:
  // Page trees nested deeper than these are not followed further.
  static constexpr int kMaxCountLevel = 128;
  static constexpr int kMaxFindLevel = 1024;

  // A new, empty document; `source` (not owned) loads the objects of a
  // parsed one.
  explicit PdfDocument(PdfObjectSource* source = nullptr);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // This thread's page tree work, for every document.
  static PageTreeWork& ThreadPageTreeWork();

  PdfObjectTable* GetTable() { return &table_; }
  PdfDictionary* GetRoot() const { return root_; }
  PdfDictionary* GetInfo() const { return info_; }
  const ByteString& GetID1() const { return id1_; }
  const ByteString& GetID2() const { return id2_; }
  void* GetPageModuleData() const { return page_module_data_; }
  void* GetRenderModuleData() const { return render_module_data_; }

  // Reads Root, Info and ID from the source and sizes the page list to the
  // page count (all pages still unknown).
  void LoadDoc();
  // Builds Catalog (1), Pages (2) and Info (3) of a new document; false
  // when memory runs out for them (the document is then not to be written).
  bool CreateNewDoc();

  // The entries of the page list.
  int GetPageCount() const { return page_list_.GetSize(); }
  // The pages the page tree says it holds, at most the table's last object
  // number.
  int CountPages();
  // Whether the page tree can be read: the catalog's Pages is a dictionary
  // and the tree holds a page, or it is empty as its root says (no kids at
  // all, or none that is not an empty node, and no Count above 0). Stops at
  // the first page.
  bool HasReadablePageTree();
  // The page dictionary at the index, found in the page tree when its
  // number is not known yet; null when there is none.
  PdfDictionary* GetPage(int index);
  // A new page inserted at the index (0 to Count); null when there is no
  // page tree, the index is out of range or the tree has no place for it.
  PdfDictionary* InsertPage(int index);

  // Whether the object is a form XObject, without loading one that is not
  // loaded yet; false when that cannot be told.
  bool IsFormXObject(uint32_t objnum, bool& is_form);
  // Makes the dictionaries and streams (as asked) in the tree indirect
  // objects; they stay where they are and are written as references.
  void MakeObjectsIndirect(PdfObject* object, bool streams, bool dictionaries);
  // The stream that the page's new content is to be written into: its own
  // Contents stream when no other page shares it, else a new one.
  PdfStream* SetPageContents(PdfDictionary* page);
  // True when another page's Contents is, or holds, the object.
  bool IsContentShared(uint32_t objnum, const PdfDictionary* page);

 private:
  // Where the last page search stopped in a node of the tree: the kid it
  // stopped at and the index of that kid's first page. Pages are mostly
  // asked for in order, and the next search resumes there instead of
  // walking every earlier kid again, which would make a walk over a flat
  // tree of n pages take n * n steps.
  struct PageSearchStop {
    const PdfDictionary* node;  // compared, never dereferenced
    int64_t node_start;         // index of the node's first page
    uint32_t position;
    int64_t index_at_position;
  };

  uint32_t GetPageObjNum(int index) const;
  void SetPageObjNum(int index, uint32_t objnum);
  PdfDictionary* FindPage(int index);
  // The kid at which the search for `index` goes on in `node`, whose first
  // page has index `node_start`; `remaining` becomes the pages left to skip.
  uint32_t ResumePosition(int level, const PdfDictionary* node, int64_t node_start, int index,
                          int64_t& remaining) const;
  void RememberStop(int level, const PdfDictionary* node, int64_t node_start, uint32_t position,
                    int64_t index_at_position);
  bool InsertPageInKids(PdfDictionary* node, int index, PdfDictionary* page, int level);
  // A new empty in-memory stream, added to the table and made the page's
  // Contents.
  PdfStream* NewPageContents(PdfDictionary* page);

  PdfObjectTable table_;
  PdfDictionary* root_ = nullptr;
  PdfDictionary* info_ = nullptr;
  ByteString id1_;
  ByteString id2_;
  BasicArray page_list_{sizeof(uint32_t)};
  // One stop per level of the last search; cleared when the tree changes.
  std::vector<PageSearchStop, ManagedAllocator<PageSearchStop>> page_search_;
  void* page_module_data_ = nullptr;
  void* render_module_data_ = nullptr;
};
