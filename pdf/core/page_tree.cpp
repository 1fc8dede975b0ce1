// The page tree of a document: counting, finding and inserting pages. Trees
// from files may be broken or hostile: negative or huge Counts, kids shared
// many times, cycles. Every walk is bounded.
#include <algorithm>
#include <climits>
#include <vector>

#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/visited_set.h"

namespace {

thread_local PageTreeWork page_tree_work;

void CountVisit() { ++page_tree_work.nodes_visited; }

// A node's Count; a negative one counts 0.
int32_t NodeCount(const PdfDictionary* node) { return std::max(node->GetInteger("Count"), 0); }

// A Count raised by one page, saturated.
int32_t OneMore(int32_t count) { return count < INT32_MAX ? count + 1 : count; }

// Counts the pages under page tree nodes. A node met twice is walked once:
// kids shared at every level would make the walk exponential.
class PageCounter {
 public:
  explicit PageCounter(int32_t limit) : limit_(limit) {}

  int32_t Count(PdfDictionary* node, int level) {
    if (level > PdfDocument::kMaxCountLevel) return 0;
    if (const int32_t count = NodeCount(node)) return std::min(count, limit_);
    const PdfArray* kids = node->GetArray("Kids");
    if (!kids) return 0;
    if (!visited_.insert(node).second) return 0;

    int64_t sum = 0;
    for (uint32_t i = 0; i < kids->GetCount() && sum < limit_; ++i) {
      PdfDictionary* kid = kids->GetDict(i);
      if (!kid) continue;
      CountVisit();
      sum += kid->KeyExist("Kids") ? Count(kid, level + 1) : 1;
    }
    const auto total = static_cast<int32_t>(std::min<int64_t>(sum, limit_));
    node->SetAtInteger("Count", total);
    return total;
  }

 private:
  const int32_t limit_;
  VisitedSet visited_;
};

// The root of the page tree, which is a dictionary: a stream whose
// dictionary reads like one (an object stream, say) is none, and a copy
// would leave it out as the container it is.
PdfDictionary* PageTreeRoot(const PdfDictionary* catalog) {
  const PdfObject* pages = catalog ? catalog->GetElementValue("Pages") : nullptr;
  return pages && !pages->AsStream() ? pages->GetDict() : nullptr;
}

// Looks for a page under the root, depth first and kids in order, each
// node once: a well-formed tree shows its first page at once. A kid that is
// not a dictionary, a Kids that is not an array, a node met again or one
// nested too deep is broken.
class PageSearch {
 public:
  explicit PageSearch(PdfObjectTable* table) : table_(table) {}

  bool FindPage(PdfDictionary* root) {
    visited_.insert(root);
    path_.push_back({root, 0, 0});
    while (!path_.empty()) {
      Step& step = path_.back();
      const PdfArray* kids = step.node->GetArray("Kids");
      const bool readable = kids && step.level < PdfDocument::kMaxFindLevel;
      if (!readable) broken_ = true;
      if (!readable || step.next >= kids->GetCount()) {
        path_.pop_back();
        continue;
      }
      const uint32_t index = step.next++;
      const PdfObject* element = kids->GetElement(index);
      const PdfReference* reference = element ? element->AsReference() : nullptr;
      const bool was_loaded = !reference || table_->GetLoadedObject(reference->GetRefObjNum());
      PdfDictionary* kid = kids->GetDict(index);
      CountVisit();
      if (!kid || !visited_.insert(kid).second) {
        broken_ = true;
        continue;
      }
      if (!kid->KeyExist("Kids")) {
        // Pages are loaded when they are used, not for being looked at.
        if (!was_loaded) table_->DeleteIndirectObject(reference->GetRefObjNum());
        return true;
      }
      const int level = step.level + 1;
      path_.push_back({kid, 0, level});
    }
    return false;
  }
  bool broken() const { return broken_; }

 private:
  struct Step {
    const PdfDictionary* node;
    uint32_t next;  // the kid to look at next
    int level;
  };
  PdfObjectTable* const table_;
  std::vector<Step, ManagedAllocator<Step>> path_;
  VisitedSet visited_;
  bool broken_ = false;
};

}  // namespace

PageTreeWork& PdfDocument::ThreadPageTreeWork() { return page_tree_work; }

bool PdfDocument::HasReadablePageTree() {
  PdfDictionary* pages = PageTreeRoot(root_);
  if (!pages) return false;
  // A root without Kids is the one page, as CountPages counts it.
  if (!pages->KeyExist("Kids")) return true;
  PageSearch search(&table_);
  if (search.FindPage(pages)) return true;
  return !search.broken() && pages->GetInteger("Count") <= 0;
}

int PdfDocument::CountPages() {
  PdfDictionary* pages = PageTreeRoot(root_);
  if (!pages) return 0;
  if (!pages->KeyExist("Kids")) return 1;
  // Every page is an object of its own: no tree holds more pages than that.
  const auto limit = static_cast<int32_t>(std::min<uint32_t>(table_.GetLastObjNum(), INT32_MAX));
  return PageCounter(limit).Count(pages, 0);
}

uint32_t PdfDocument::GetPageObjNum(int index) const {
  return *reinterpret_cast<const uint32_t*>(page_list_.GetUnitAt(index));
}

void PdfDocument::SetPageObjNum(int index, uint32_t objnum) {
  if (index >= 0 && index < page_list_.GetSize()) {
    *reinterpret_cast<uint32_t*>(page_list_.GetUnitAt(index)) = objnum;
  }
}

PdfDictionary* PdfDocument::GetPage(int index) {
  if (index < 0 || index >= GetPageCount()) return nullptr;
  if (const uint32_t objnum = GetPageObjNum(index)) {
    PdfObject* page = table_.GetIndirectObject(objnum);
    return page ? page->AsDictionary() : nullptr;
  }
  PdfDictionary* page = FindPage(index);
  if (page) SetPageObjNum(index, page->GetObjNum());
  return page;
}

PdfDictionary* PdfDocument::FindPage(int index) {
  PdfDictionary* node = PageTreeRoot(root_);
  int64_t remaining = index;
  for (int level = 0; node; ++level) {
    const PdfArray* kids = node->GetArray("Kids");
    if (!kids) return remaining == 0 ? node : nullptr;
    if (level >= kMaxFindLevel) return nullptr;
    const int64_t node_start = index - remaining;
    PdfDictionary* subtree = nullptr;
    uint32_t i = ResumePosition(level, node, node_start, index, remaining);
    for (; i < kids->GetCount(); ++i) {
      PdfDictionary* kid = kids->GetDict(i);
      if (!kid || kid == node) continue;
      CountVisit();
      if (kid->KeyExist("Kids")) {
        const int32_t count = NodeCount(kid);
        if (remaining < count) {
          subtree = kid;
          break;
        }
        remaining -= count;
      } else if (remaining == 0) {
        RememberStop(level, node, node_start, i, index);
        return kid;
      } else {
        // Pages passed on the way are remembered too.
        SetPageObjNum(static_cast<int>(index - remaining), kid->GetObjNum());
        --remaining;
      }
    }
    RememberStop(level, node, node_start, i, index - remaining);
    node = subtree;
  }
  return nullptr;
}

uint32_t PdfDocument::ResumePosition(int level, const PdfDictionary* node, int64_t node_start,
                                     int index, int64_t& remaining) const {
  if (static_cast<size_t>(level) >= page_search_.size()) return 0;
  const PageSearchStop& stop = page_search_[level];
  // The kids before the stop consume the same pages as on the last search,
  // and the pages among them are in the page list already.
  if (stop.node != node || stop.node_start != node_start || stop.index_at_position > index) {
    return 0;
  }
  remaining = index - stop.index_at_position;
  return stop.position;
}

void PdfDocument::RememberStop(int level, const PdfDictionary* node, int64_t node_start,
                               uint32_t position, int64_t index_at_position) {
  // Stops below this level belong to the path of an earlier search.
  page_search_.resize(static_cast<size_t>(level));
  page_search_.push_back({node, node_start, position, index_at_position});
}

PdfDictionary* PdfDocument::InsertPage(int index) {
  PdfDictionary* pages = PageTreeRoot(root_);
  if (!pages) return nullptr;
  const int32_t count = pages->GetInteger("Count");
  // The page list has no holes: an index past it is refused too.
  if (index < 0 || index > count || index > GetPageCount()) return nullptr;

  auto* page = new PdfDictionary();
  if (!page || !page->SetAtName("Type", "Page")) {
    PdfObject::Release(page);
    return nullptr;
  }
  const uint32_t page_objnum = table_.AddIndirectObject(page);
  page_search_.clear();

  if (index == GetPageCount()) {
    PdfArray* kids = pages->GetArray("Kids");
    if (!kids) {
      kids = new PdfArray();
      pages->SetAt("Kids", kids);
    }
    auto* reference = kids ? new PdfReference(&table_, page_objnum) : nullptr;
    if (!reference || !page->SetAtReference("Parent", &table_, pages->GetObjNum())) {
      PdfObject::Release(reference);
      table_.DeleteIndirectObject(page_objnum);
      return nullptr;
    }
    kids->Add(reference);
    // Out of memory here the tree has lost its Count: the caller fails
    // the document.
    if (!pages->SetAtInteger("Count", OneMore(count))) return nullptr;
  } else if (!InsertPageInKids(pages, index, page, 0)) {
    // The tree holds no place for the index: no page is reported as added.
    table_.DeleteIndirectObject(page_objnum);
    return nullptr;
  }
  *reinterpret_cast<uint32_t*>(page_list_.InsertSpaceAt(index, 1)) = page_objnum;
  ++page_tree_work.pages_inserted;
  return page;
}

bool PdfDocument::InsertPageInKids(PdfDictionary* node, int index, PdfDictionary* page, int level) {
  if (level >= kMaxFindLevel) return false;
  PdfArray* kids = node->GetArray("Kids");
  if (!kids) return false;
  for (uint32_t i = 0; i < kids->GetCount(); ++i) {
    PdfDictionary* kid = kids->GetDict(i);
    if (!kid || kid == node) continue;
    CountVisit();
    if (kid->GetString("Type") == "Page") {
      if (index > 0) {
        --index;
        continue;
      }
      auto* reference = new PdfReference(&table_, page->GetObjNum());
      if (!reference || !page->SetAtReference("Parent", &table_, node->GetObjNum())) {
        PdfObject::Release(reference);
        return false;
      }
      kids->InsertAt(i, reference);
    } else {
      const int32_t count = NodeCount(kid);
      if (index >= count) {
        index -= count;
        continue;
      }
      if (!InsertPageInKids(kid, index, page, level + 1)) return false;
    }
    node->SetAtInteger("Count", OneMore(node->GetInteger("Count")));
    return true;
  }
  return false;
}
