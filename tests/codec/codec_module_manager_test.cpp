#include "codec/codec_module_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "codec/basic_module.h"
#include "codec/bmp_module.h"
#include "codec/codec_failure.h"
#include "codec/flate_module.h"
#include "codec/gif_module.h"
#include "codec/module_allocation.h"
#include "codec/png_module.h"
#include "tests/codec/codec_test_util.h"

namespace {

using kqtest::Bytes;
using kqtest::OutBuffer;

// The module fields in their order.
constexpr int kModuleCount = 11;
std::array<const void*, kModuleCount> Modules(const CodecModuleManager& manager) {
  return {manager.basic_module, manager.fax_module, manager.jpeg_module,  manager.jpx_module,
          manager.jbig2_module, manager.icc_module, manager.flate_module, manager.png_module,
          manager.gif_module,   manager.bmp_module, manager.tiff_module};
}
enum ModuleField {
  kBasic = 0,
  kFax = 1,
  kJpeg = 2,
  kJpx = 3,
  kJbig2 = 4,
  kIcc = 5,
  kFlate = 6,
  kPng = 7,
  kGif = 8,
  kBmp = 9,
  kTiff = 10
};

TEST(CodecModuleManager, CreatesEveryModule) {
  CodecModuleManager* manager = CodecModuleManager::Create();
  ASSERT_NE(manager, nullptr);
  const auto modules = Modules(*manager);
  const int built[] = {kBasic, kFax, kJpeg, kJpx, kJbig2, kIcc, kPng, kGif, kBmp, kTiff, kFlate};
  for (int field : built) EXPECT_NE(modules[field], nullptr) << "field " << field;
  EXPECT_EQ(std::count(modules.begin(), modules.end(), nullptr),
            kModuleCount - int(std::size(built)));
  CodecModuleManager::Destroy(manager);
}

TEST(CodecModuleManager, DestroyNullTouchesNothing) {
  kqtest::InstalledTestAllocator allocator;
  CodecModuleManager::Destroy(nullptr);
  EXPECT_EQ(allocator.requests, 0);
}

// Request 1 is the record; then come the modules in their creation order:
// basic, fax, JPEG, JPEG 2000, JBIG2, ICC, PNG, GIF, BMP, TIFF, flate.
TEST(CodecModuleManager, GoesOnWhenAllocationsFailAndDestroysCleanly) {
  CodecModuleManager* complete = CodecModuleManager::Create();
  ASSERT_NE(complete, nullptr);
  const auto built = Modules(*complete);
  CodecModuleManager::Destroy(complete);

  struct Case {
    const char* name;
    long failing_request;  // 0: every request fails
    int missing;           // the module field left null; -1: no manager at all
  };
  const Case cases[] = {
      {"every allocation", 0, -1},      {"the record", 1, -1},
      {"the basic module", 2, kBasic},  {"the fax module", 3, kFax},
      {"the JPEG module", 4, kJpeg},    {"the JPEG 2000 module", 5, kJpx},
      {"the JBIG2 module", 6, kJbig2},  {"the ICC module", 7, kIcc},
      {"the PNG module", 8, kPng},      {"the GIF module", 9, kGif},
      {"the BMP module", 10, kBmp},     {"the TIFF module", 11, kTiff},
      {"the flate module", 12, kFlate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kqtest::InstalledTestAllocator allocator;
    if (c.failing_request == 0) {
      allocator.fail_from = 0;
    } else {
      allocator.FailRequestNumber(c.failing_request);
    }
    CodecModuleManager* manager = CodecModuleManager::Create();
    ASSERT_EQ(manager != nullptr, c.missing >= 0);
    if (manager) {
      const auto modules = Modules(*manager);
      for (int field = 0; field < kModuleCount; ++field) {
        EXPECT_EQ(modules[field] != nullptr, built[field] != nullptr && field != c.missing)
            << "field " << field;
      }
    }
    CodecModuleManager::Destroy(manager);
    EXPECT_EQ(allocator.live_blocks, 0);
  }
}

// Modules whose callback words nothing sets, laid out as the GIF module (four
// callback words, then the error text) and the BMP module (two words, then
// the error text). Their constructors clear only the error text, so the
// callback words are null only when the block was zero-filled.
class GifLayoutModule {
 public:
  GifLayoutModule() { last_error_[0] = '\0'; }
  virtual const char* GetLastError() { return last_error_; }
  void* callbacks_[4];
  char last_error_[256];
};

class BmpLayoutModule {
 public:
  BmpLayoutModule() { last_error_[0] = '\0'; }
  virtual const char* GetLastError() { return last_error_; }
  void* callbacks_[2];
  char last_error_[256];
};

// Fills every new block as a reused heap block may be filled.
void FillWithGarbage(MemoryManager*, void* block, size_t size, uint32_t) {
  if (block) std::memset(block, 0xA5, size);
}
void FillTaggedWithGarbage(MemoryManager* manager, void* block, size_t size, uint32_t flags,
                           uintptr_t, uintptr_t) {
  FillWithGarbage(manager, block, size, flags);
}
void IgnoreRealloc(MemoryManager*, void*, void*, size_t, uint32_t) {}
void IgnoreFree(MemoryManager*, void*, uint32_t) {}

template <typename Module>
void ExpectBuiltZeroFilled() {
  kqtest::TestAllocator allocator;
  AllocationHook garbage = {FillWithGarbage, FillTaggedWithGarbage, IgnoreRealloc, nullptr,
                            IgnoreFree};
  kqtest::MemoryManagerGuard guard(allocator.table(), &garbage);
  Module* module = CreateModule<Module>();
  ASSERT_NE(module, nullptr);
  for (void* callback : module->callbacks_) EXPECT_EQ(callback, nullptr);
  EXPECT_STREQ(module->GetLastError(), "");
  DestroyModule(module);
  EXPECT_EQ(allocator.live_blocks, 0);
}

TEST(CodecModuleManager, ModuleBlocksStartZeroFilled) {
  {
    SCOPED_TRACE("GIF layout");
    ExpectBuiltZeroFilled<GifLayoutModule>();
  }
  {
    SCOPED_TRACE("BMP layout");
    ExpectBuiltZeroFilled<BmpLayoutModule>();
  }
}

TEST(CodecModuleManager, InflateAndDeflateAllocateThroughTheManager) {
  FlateModule flate;
  const Bytes data(100000, 'x');
  kqtest::InstalledTestAllocator allocator;
  {
    OutBuffer packed;
    ASSERT_EQ(flate.Encode(data.data(), uint32_t(data.size()), &packed.data, &packed.size), 1);
    const long after_encode = allocator.requests;
    // The output, the stream record and deflate's own state and windows.
    EXPECT_GE(after_encode, 4u);
    EXPECT_EQ(allocator.live_blocks, 1);

    OutBuffer unpacked;
    ASSERT_EQ(flate.FlateOrLzwDecode(false, packed.data, packed.size, 1, 0, 1, 8, 1, 0,
                                     &unpacked.data, &unpacked.size),
              int32_t(packed.size));
    EXPECT_EQ(unpacked.ToBytes(), data);
    // The output, the stream record, inflate's state and its window.
    EXPECT_GE(allocator.requests - after_encode, 4);
    EXPECT_EQ(allocator.live_blocks, 2);
  }
  EXPECT_EQ(allocator.live_blocks, 0);
  EXPECT_EQ(allocator.live_bytes, 0u);
}

// The PNG, GIF and BMP modules keep the first 255 characters of a longer
// message, as every failure of theirs is copied.
TEST(CodecModuleManager, LastErrorKeeps255Characters) {
  CodecModuleManager* manager = CodecModuleManager::Create();
  ASSERT_NE(manager, nullptr);
  std::string message;
  for (int i = 0; message.size() < 300; i++) message += "error " + std::to_string(i) + ", ";
  const std::string kept = message.substr(0, 255);
  CopyErrorText(manager->png_module->error_text, message.c_str());
  CopyErrorText(manager->gif_module->error_text, message.c_str());
  CopyErrorText(manager->bmp_module->error_text, message.c_str());
  EXPECT_EQ(manager->png_module->GetLastError(), kept);
  EXPECT_EQ(manager->gif_module->GetLastError(), kept);
  EXPECT_EQ(manager->bmp_module->GetLastError(), kept);
  // A short message replaces it whole.
  CopyErrorText(manager->bmp_module->error_text, "Not A Bmp Image");
  EXPECT_STREQ(manager->bmp_module->GetLastError(), "Not A Bmp Image");
  CodecModuleManager::Destroy(manager);
}

}  // namespace
