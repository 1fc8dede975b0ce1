/*
 * Gives each StrokeState a dash array of its own: copying duplicates the floats, and a dash count
 * of 0 or less becomes a null array with count 0.
 */
#include "graphics/stroke_state.h"

#include <cstring>

namespace {

float* AllocateDashes(int count) {
  if (count <= 0) return nullptr;
  return static_cast<float*>(MemAllocOrDie(static_cast<size_t>(count) * sizeof(float)));
}

}  // namespace

// Member initialisers run first, so the assignment finds a null dash_array, not garbage.
StrokeState::StrokeState(const StrokeState& other) { *this = other; }

StrokeState& StrokeState::operator=(const StrokeState& other) {
  if (this == &other) return *this;
  // The new array is filled before the old one is freed.
  float* dashes = AllocateDashes(other.dash_count);
  if (dashes) std::memcpy(dashes, other.dash_array, static_cast<size_t>(other.dash_count) * sizeof(float));
  MemFree(dash_array);
  line_cap = other.line_cap;
  dash_count = dashes ? other.dash_count : 0;
  dash_array = dashes;
  dash_phase = other.dash_phase;
  line_join = other.line_join;
  miter_limit = other.miter_limit;
  line_width = other.line_width;
  return *this;
}

StrokeState::~StrokeState() { MemFree(dash_array); }

void StrokeState::SetDashCount(int count) {
  MemFree(dash_array);
  dash_array = AllocateDashes(count);
  dash_count = dash_array ? count : 0;
}
