#include "codec/codec_module_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codec/basic_module.h"
#include "codec/bmp_module.h"
#include "codec/codec_failure.h"
#include "codec/flate_module.h"
#include "codec/gif_module.h"
#include "codec/png_module.h"
#include "codec/module_allocation.h"
#include "tests/codec/codec_test_util.h"

namespace {

using kqtest::Bytes;
using kqtest::OutBuffer;

int NullModuleCount(const CodecModuleManager& manager) {
  const void* modules[] = {manager.basic_module, manager.fax_module,   manager.jpeg_module,
                           manager.jpx_module,   manager.jbig2_module, manager.icc_module,
                           manager.flate_module, manager.png_module,   manager.gif_module,
                           manager.bmp_module,   manager.tiff_module};
  int count = 0;
  for (const void* module : modules) count += module == nullptr;
  return count;
}

TEST(CodecModuleManager, CreatesTheBuiltModulesAndLeavesTheOthersNull) {
  CodecModuleManager* manager = CodecModuleManager::Create();
  ASSERT_NE(manager, nullptr);
  EXPECT_NE(manager->basic_module, nullptr);
  EXPECT_NE(manager->fax_module, nullptr);
  EXPECT_NE(manager->jpeg_module, nullptr);
  EXPECT_NE(manager->jbig2_module, nullptr);
  EXPECT_NE(manager->flate_module, nullptr);
  EXPECT_NE(manager->png_module, nullptr);
  EXPECT_NE(manager->gif_module, nullptr);
  EXPECT_NE(manager->bmp_module, nullptr);
  EXPECT_EQ(NullModuleCount(*manager), 3);
  CodecModuleManager::Destroy(manager);
}

TEST(CodecModuleManager, DestroyNullTouchesNothing) {
  kqtest::InstalledTestAllocator allocator;
  CodecModuleManager::Destroy(nullptr);
  EXPECT_EQ(allocator.requests, 0);
}

// Request 1 is the record, 2 the basic module, 3 the fax module, 4 the
// JPEG module, 5 the JBIG2 module, 6 to 8 the PNG, GIF and BMP modules, 9
// the flate module.
TEST(CodecModuleManager, GoesOnWhenAllocationsFailAndDestroysCleanly) {
  struct Case {
    const char* name;
    long failing_request;  // 0: every request fails
    bool has_manager;
    bool has_basic;
    bool has_fax;
    bool has_jpeg;
    bool has_flate;
    bool has_gif;
    bool has_jbig2 = true;
  };
  const Case cases[] = {
      {"every allocation", 0, false, false, false, false, false, false, false},
      {"the record", 1, false, false, false, false, false, false, false},
      {"the basic module", 2, true, false, true, true, true, true},
      {"the fax module", 3, true, true, false, true, true, true},
      {"the JPEG module", 4, true, true, true, false, true, true},
      {"the JBIG2 module", 5, true, true, true, true, true, true, false},
      {"the GIF module", 7, true, true, true, true, true, false},
      {"the flate module", 9, true, true, true, true, false, true},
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
    ASSERT_EQ(manager != nullptr, c.has_manager);
    if (manager) {
      EXPECT_EQ(manager->basic_module != nullptr, c.has_basic);
      EXPECT_EQ(manager->fax_module != nullptr, c.has_fax);
      EXPECT_EQ(manager->jpeg_module != nullptr, c.has_jpeg);
      EXPECT_EQ(manager->flate_module != nullptr, c.has_flate);
      EXPECT_EQ(manager->gif_module != nullptr, c.has_gif);
      EXPECT_EQ(manager->jbig2_module != nullptr, c.has_jbig2);
      // The PNG and BMP modules are there in every case with a manager.
      EXPECT_EQ(NullModuleCount(*manager), 11 - c.has_basic - c.has_fax - c.has_jpeg -
                                               c.has_flate - c.has_gif - c.has_jbig2 - 2);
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
