/*
 * Checks that StrokeState starts with fixed defaults, that copies and assignments get a dash array
 * of their own, and that SetDashCount swaps the array for one of the new size. One helper builds a
 * state whose compared fields all differ from the defaults, and another compares two states field
 * by field. SetDashCount has to run before dashes are written, because it supplies the array they
 * go into.
 */
#include "graphics/stroke_state.h"

#include <gtest/gtest.h>

namespace {

StrokeState Dashed(std::initializer_list<float> dashes) {
  StrokeState state;
  state.SetDashCount(static_cast<int>(dashes.size()));
  int i = 0;
  for (float dash : dashes) state.dash_array[i++] = dash;
  state.dash_phase = 1.5f;
  state.line_cap = StrokeState::kRoundCap;
  state.line_join = StrokeState::kBevelJoin;
  state.miter_limit = 4;
  state.line_width = 0.25f;
  return state;
}

void ExpectSameState(const StrokeState& actual, const StrokeState& expected) {
  EXPECT_EQ(actual.line_cap, expected.line_cap);
  EXPECT_EQ(actual.line_join, expected.line_join);
  EXPECT_EQ(actual.dash_phase, expected.dash_phase);
  EXPECT_EQ(actual.miter_limit, expected.miter_limit);
  EXPECT_EQ(actual.line_width, expected.line_width);
  // Stops here on a mismatch, since the loop below indexes both arrays by one count.
  ASSERT_EQ(actual.dash_count, expected.dash_count);
  for (int i = 0; i < actual.dash_count; ++i) EXPECT_EQ(actual.dash_array[i], expected.dash_array[i]);
}

TEST(StrokeState, DefaultsAreThoseOfAFreshGraphicsState) {
  StrokeState state;
  EXPECT_EQ(state.line_cap, StrokeState::kButtCap);
  EXPECT_EQ(state.line_join, StrokeState::kMiterJoin);
  EXPECT_EQ(state.dash_count, 0);
  EXPECT_EQ(state.dash_array, nullptr);
  EXPECT_EQ(state.dash_phase, 0);
  EXPECT_EQ(state.miter_limit, 10.0f);
  EXPECT_EQ(state.line_width, 1.0f);
}

TEST(StrokeState, CopiesOwnTheirDashes) {
  StrokeState original = Dashed({3, 1, 2});
  StrokeState copy(original);
  ExpectSameState(copy, original);
  // Equal values would also pass with a shared array, so the pointers must differ too.
  EXPECT_NE(copy.dash_array, original.dash_array);

  StrokeState assigned = Dashed({9});
  assigned = original;
  ExpectSameState(assigned, original);
  original.dash_array[0] = 7;
  EXPECT_EQ(assigned.dash_array[0], 3);

  assigned = StrokeState();
  EXPECT_EQ(assigned.dash_count, 0);
  EXPECT_EQ(assigned.dash_array, nullptr);
}

TEST(StrokeState, SelfAssignmentKeepsTheDashes) {
  StrokeState state = Dashed({4, 2});
  // The reference makes source and target one object; an assignment that released its array before
  // copying would lose 4 and 2.
  StrokeState& same = state;
  state = same;
  ASSERT_EQ(state.dash_count, 2);
  EXPECT_EQ(state.dash_array[0], 4);
  EXPECT_EQ(state.dash_array[1], 2);
}

TEST(StrokeState, SetDashCountReplacesTheArray) {
  StrokeState state = Dashed({4, 2});
  state.SetDashCount(5);
  EXPECT_EQ(state.dash_count, 5);
  ASSERT_NE(state.dash_array, nullptr);
  state.dash_array[4] = 1;
  state.SetDashCount(0);
  EXPECT_EQ(state.dash_count, 0);
  EXPECT_EQ(state.dash_array, nullptr);
}

}  // namespace
