// The line engines of a tile-component: each delivers the next line of what
// it rebuilds per call, top to bottom, into a created line of its own form.
#pragma once

#include <memory>

#include "base/memory_manager.h"
#include "jpeg2000/codestream/heap.h"

class sample_line;

// Engines come from the memory manager; a failed `new` gives null.
class pull_interface : public ManagedObject {
 public:
  virtual ~pull_interface() = default;
  virtual void pull(sample_line& line) = 0;
};

using pull_engine = std::unique_ptr<pull_interface>;

// Makes an engine, the core heap error when the memory manager has none.
template <typename Engine, typename... Args>
pull_engine make_engine(Args&&... args) {
  return pull_engine(j2k_check_made(new Engine(std::forward<Args>(args)...)));
}
