// Bitmap operations against per-pixel models, on buffers sized exactly so
// that the sanitizer sees any byte touched outside them.
#include "codec/jbig2/jbig2_bitmap.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "tests/codec/jbig2/recording_allocator.h"
#include "tests/codec/jbig2/test_bitmap.h"

namespace kqtest {
namespace {

struct BitmapDeleter {
  void operator()(Jbig2Bitmap* bitmap) const { Jbig2Bitmap::Release(bitmap); }
};
using BitmapPtr = std::unique_ptr<Jbig2Bitmap, BitmapDeleter>;

// A created bitmap holding `image`, its padding bits set.
BitmapPtr Created(Jbig2Allocator* host, const TestBitmap& image) {
  BitmapPtr bitmap(Jbig2Bitmap::Create(host, uint64_t(image.width), uint64_t(image.height)));
  bitmap->Fill(1);
  for (int y = 0; y < image.height; y++) {
    for (int x = 0; x < image.width; x++) bitmap->SetPixel(x, y, image.Get(x, y));
  }
  return bitmap;
}

int Combine(int target, int source, Jbig2ComposeOp op) {
  switch (op) {
    case Jbig2ComposeOp::kOr:
      return target | source;
    case Jbig2ComposeOp::kAnd:
      return target & source;
    case Jbig2ComposeOp::kXor:
      return target ^ source;
    case Jbig2ComposeOp::kXnor:
      return 1 - (target ^ source);
    case Jbig2ComposeOp::kReplace:
      return source;
  }
  return target;
}

TEST(Jbig2Bitmap, ComposeOntoMatchesPixelModel) {
  RecordingAllocator host;
  std::mt19937 random(7);
  // The target wraps a buffer of exactly height × pitch bytes, pitch not a
  // multiple of 4, so no word may run past a row.
  const int target_width = 45, target_height = 11, pitch = 6;
  for (int width = 1; width <= 65; width += (width < 33 ? 1 : 32)) {
    const TestBitmap source = MakeTestBitmap(TestPattern::kRandom, width, 5, uint32_t(width));
    BitmapPtr source_bitmap = Created(&host, source);
    for (int op = 0; op <= 4; op++) {
      for (int x = -33; x <= 33; x += 1 + int(random() % 3)) {
        const int y = int(random() % 17) - 8;
        const TestBitmap before =
            MakeTestBitmap(TestPattern::kRandom, target_width, target_height, uint32_t(x + 40));
        std::vector<uint8_t> rows = PackRows(before, pitch, true);
        auto buffer = std::make_unique<uint8_t[]>(rows.size());
        std::copy(rows.begin(), rows.end(), buffer.get());
        BitmapPtr target(
            Jbig2Bitmap::Wrap(&host, target_width, target_height, pitch, buffer.get()));
        ASSERT_EQ(source_bitmap->ComposeOnto(target.get(), x, y, Jbig2ComposeOp(op)), 1);
        TestBitmap expected = before;
        for (int sy = 0; sy < source.height; sy++) {
          for (int sx = 0; sx < source.width; sx++) {
            const int tx = x + sx, ty = y + sy;
            if (tx < 0 || ty < 0 || tx >= target_width || ty >= target_height) continue;
            expected.Set(tx, ty,
                         Combine(before.Get(tx, ty), source.Get(sx, sy), Jbig2ComposeOp(op)));
          }
        }
        ASSERT_TRUE(FromJbig2(*target) == expected)
            << "width " << width << " op " << op << " at " << x << "," << y;
        // Padding bits of the target rows are left as they were.
        for (int row = 0; row < target_height; row++)
          EXPECT_EQ(buffer[size_t(row) * pitch + 5] & 0x07, 0x07);
      }
    }
  }
}

TEST(Jbig2Bitmap, ComposeFarAwayChangesNothing) {
  RecordingAllocator host;
  BitmapPtr source = Created(&host, MakeTestBitmap(TestPattern::kRandom, 9, 3, 1));
  BitmapPtr target(Jbig2Bitmap::Create(&host, 40, 10));
  target->Fill(0);
  const int64_t limit = Jbig2Bitmap::kMaxOffset;
  struct Case {
    int64_t x, y;
    int result;
  };
  for (const Case& c : {Case{limit + 1, 0, 0}, Case{0, -limit - 1, 0}, Case{limit, 0, 1},
                        Case{-limit, 2, 1}, Case{40, 0, 1}, Case{0, 10, 1}, Case{-9, 0, 1}}) {
    EXPECT_EQ(source->ComposeOnto(target.get(), c.x, c.y, Jbig2ComposeOp::kOr), c.result)
        << c.x << "," << c.y;
    EXPECT_TRUE(FromJbig2(*target) == TestBitmap(40, 10));
  }
}

TEST(Jbig2Bitmap, ExtractTakesOutsidePixelsAsZero) {
  RecordingAllocator host;
  const TestBitmap source = MakeTestBitmap(TestPattern::kRandom, 37, 9, 3);
  BitmapPtr bitmap = Created(&host, source);
  for (int x = -40; x <= 40; x += 3) {
    for (int y : {-10, -3, 0, 4, 8, 9}) {
      for (int width : {1, 31, 33, 70}) {
        BitmapPtr part(bitmap->Extract(x, y, uint64_t(width), 5));
        ASSERT_TRUE(part);
        TestBitmap expected(width, 5);
        for (int py = 0; py < 5; py++) {
          for (int px = 0; px < width; px++) expected.Set(px, py, source.Get(x + px, y + py));
        }
        ASSERT_TRUE(FromJbig2(*part) == expected) << x << "," << y << " width " << width;
      }
    }
  }
}

TEST(Jbig2Bitmap, CopyOfAWrappedBufferHasItsOwnWholeWordRows) {
  RecordingAllocator host;
  const TestBitmap image = MakeTestBitmap(TestPattern::kRandom, 13, 4, 8);
  std::vector<uint8_t> rows = PackRows(image, 2, true);
  BitmapPtr wrapped(Jbig2Bitmap::Wrap(&host, 13, 4, 2, rows.data()));
  BitmapPtr copy(wrapped->Copy());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->stride, 4);
  EXPECT_EQ(copy->owns_data, 1u);
  EXPECT_TRUE(FromJbig2(*copy) == image);
  BitmapPtr empty(Jbig2Bitmap::Create(&host, 0, 3));
  BitmapPtr empty_copy(empty->Copy());
  ASSERT_TRUE(empty_copy);
  EXPECT_EQ(empty_copy->data, nullptr);
}

TEST(Jbig2Bitmap, SizesBeyondLimitsCreateNothing) {
  RecordingAllocator host;
  uint64_t bytes = 0;
  EXPECT_EQ(Jbig2Bitmap::DataSize(Jbig2Bitmap::kMaxSide + 1, 1, &bytes), -6);
  EXPECT_EQ(Jbig2Bitmap::DataSize(1, uint64_t{1} << 31, &bytes), -6);
  EXPECT_EQ(Jbig2Bitmap::DataSize(Jbig2Bitmap::kMaxSide, Jbig2Bitmap::kMaxSide, &bytes), -6);
  EXPECT_EQ(Jbig2Bitmap::Create(&host, Jbig2Bitmap::kMaxSide + 1, 1), nullptr);
  BitmapPtr empty(Jbig2Bitmap::Create(&host, 0, 5));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->data, nullptr);
}

TEST(Jbig2Bitmap, GrowHeightAllocatesFirstRowsAndFillsNewOnes) {
  RecordingAllocator host;
  BitmapPtr page(Jbig2Bitmap::Create(&host, 20, 0));
  ASSERT_EQ(page->data, nullptr);
  ASSERT_EQ(page->GrowHeight(3, 1), 0);
  ASSERT_NE(page->data, nullptr);
  page->SetPixel(0, 0, 0);
  ASSERT_EQ(page->GrowHeight(6, 0), 0);
  EXPECT_EQ(page->height, 6);
  EXPECT_EQ(page->GetPixel(0, 0), 0);
  EXPECT_EQ(page->GetPixel(19, 2), 1);
  EXPECT_EQ(page->GetPixel(19, 5), 0);
  EXPECT_EQ(page->GrowHeight(Jbig2Bitmap::kMaxSide + 1, 0), -6);
  EXPECT_EQ(page->height, 6);
}

}  // namespace
}  // namespace kqtest
