// The Huffman tables a symbol dictionary or text region segment selects.
#pragma once

#include <cstdint>

#include "codec/jbig2/jbig2_document.h"
#include "codec/jbig2/jbig2_huffman.h"

// The Huffman tables a segment selects: standard ones it owns, user ones
// (its referred-to table segments, in the order the selectors ask for them)
// shared.
class Jbig2SelectedTables {
 public:
  Jbig2SelectedTables(Jbig2Document* document, const Jbig2Segment* segment)
      : document_(document), segment_(segment) {}
  ~Jbig2SelectedTables() {
    for (int i = 0; i < owned_count_; i++) Jbig2HuffmanTable::Destroy(owned_[i]);
  }

  // Standard table `number`, or with `number` 0 the next user table; none
  // (reported as "<what> : <name> can't find user supplied table<end>") when
  // that is missing, or out of memory.
  const Jbig2HuffmanTable* Select(int number, const char* what, const char* name,
                                  const char* end) {
    if (number == 0) {
      const Jbig2Segment* table = document_->FindReferredSegment(segment_, 53, next_user_);
      if (!table || table->result_kind != Jbig2ResultKind::kHuffmanTable) {
        document_->allocator->Error("%s : %s can't find user supplied table%s", what, name, end);
        return nullptr;
      }
      next_user_++;
      return static_cast<const Jbig2HuffmanTable*>(table->result);
    }
    Jbig2HuffmanTable* table = Jbig2HuffmanTable::CreateStandard(document_->allocator, number);
    if (table) owned_[owned_count_++] = table;
    return table;
  }

 private:
  Jbig2Document* document_;
  const Jbig2Segment* segment_;
  uint32_t next_user_ = 0;
  Jbig2HuffmanTable* owned_[8] = {};
  int owned_count_ = 0;
};
