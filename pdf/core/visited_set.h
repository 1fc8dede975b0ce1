// A set of objects already seen by a walk over an object graph.
#pragma once

#include <functional>
#include <unordered_set>

#include "base/memory_manager.h"

using VisitedSet = std::unordered_set<const void*, std::hash<const void*>,
                                      std::equal_to<const void*>, ManagedAllocator<const void*>>;
