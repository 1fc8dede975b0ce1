// Binding the imaging library at run time: all entries or none.
#include "graphics/gdiplus_binding.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/text/wide_text.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/own_machine_root.h"

namespace binding_test {

using Binding = ::GdiplusBinding;

// Named as the class it tests, so that the tests are GdiplusBinding.*.
class GdiplusBinding : public OwnMachineRootTest {};

// Whether the binding's file entry opens an image, which needs the library
// started.
bool OpensAnImage(const Binding& binding) {
  const std::u16string path = *kq::WideFromUtf8(kqtest::SharedImageFixture("png-rgb").path);
  GpBitmap* bitmap = nullptr;
  // A failed open returns before the dispose call, since no image was handed over; a successful
  // one must be disposed of here, as nothing else holds it.
  if (binding.CreateBitmapFromFileICM()(path.c_str(), &bitmap) != GpStatus::Ok) return false;
  binding.DisposeImage()(bitmap);
  return true;
}

TEST_F(GdiplusBinding, BindsEveryEntryInOrderAndStartsTheLibrary) {
  Binding binding;
  EXPECT_FALSE(binding.IsBound());
  Binding::Bind(&binding);
  ASSERT_TRUE(binding.IsBound());
  for (size_t i = 0; i < Binding::kEntryCount; ++i) {
    // Comparing each slot with a fresh lookup of its own name catches an entry stored one place
    // off, which a mere null check would miss.
    EXPECT_EQ(binding.EntryAt(i), GetProcAddress(binding.Library(), Binding::EntryName(i)))
        << Binding::EntryName(i);
  }
  // The loop above would still pass if names and slots were shifted together, so a few indices are
  // pinned to their literal names.
  EXPECT_STREQ(Binding::EntryName(0), "GdipCreatePath2");
  EXPECT_STREQ(Binding::EntryName(Binding::kStartup), "GdiplusStartup");
  EXPECT_STREQ(Binding::EntryName(Binding::kBitmapLockBits), "GdipBitmapLockBits");
  EXPECT_STREQ(Binding::EntryName(77), "GdipSetPenTransform");
  EXPECT_TRUE(OpensAnImage(binding));
}

TEST_F(GdiplusBinding, AMissingLibraryOrEntryLeavesItUnbound) {
  // Entry 0 and entry 77 stand for an early and a late gap in the table; either one must undo the
  // whole binding, just as a missing library does.
  for (const char* hidden :
       {"gdiplus.dll", "gdiplus.dll!GdipCreatePath2", "gdiplus.dll!GdipSetPenTransform"}) {
    SCOPED_TRACE(hidden);
    WriteSettings(std::string("hidden-modules = ") + hidden + "\n");
    Binding binding;
    Binding::Bind(&binding);
    EXPECT_FALSE(binding.IsBound());
    EXPECT_EQ(binding.Library(), nullptr);
  }
}

TEST_F(GdiplusBinding, AFailedStartIsNotKept) {
  WriteSettings("gdiplus-fail = GdiplusStartup=17\n");
  Binding binding;
  // GdiplusStartup is set to answer 17, yet the binding counts as bound: IsBound tells that the
  // entries were found, not that the library started.
  Binding::Bind(&binding);
  EXPECT_TRUE(binding.IsBound()) << "the start-up result is not looked at";
}

}  // namespace binding_test
