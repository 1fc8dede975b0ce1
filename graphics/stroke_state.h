// The stroking parameters of a graphics state.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class StrokeState : public ManagedObject {
 public:
  // Line caps and joins as PDF numbers them.
  enum LineCap : int32_t { kButtCap = 0, kRoundCap = 1, kSquareCap = 2 };
  enum LineJoin : int32_t { kMiterJoin = 0, kRoundJoin = 1, kBevelJoin = 2 };

  StrokeState() = default;
  StrokeState(const StrokeState& other);
  StrokeState& operator=(const StrokeState& other);
  ~StrokeState();

  // Replaces the dash array by `count` floats for the caller to fill (none
  // for 0).
  void SetDashCount(int count);

  int32_t line_cap = kButtCap;
  int32_t dash_count = 0;
  float* dash_array = nullptr;
  float dash_phase = 0;
  int32_t line_join = kMiterJoin;
  float miter_limit = 10.0f;
  float line_width = 1.0f;
};
