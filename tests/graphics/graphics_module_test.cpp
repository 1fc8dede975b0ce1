// The module is made once per process, so each case makes it in a child
// process of its own and reports what it found on stderr.
#include "graphics/graphics_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/own_machine_root.h"

namespace {

// The suite bears the module's name; inside this namespace the name is the
// fixture's, and the engine's class is ::GraphicsModule.
class GraphicsModule : public OwnMachineRootTest {};

// Creates the module and prints its state, e.g. "before=null flag=1 bound=1".
[[noreturn]] void CreateAndReport() {
  const bool existed = ::GraphicsModule::Get() != nullptr;
  ::GraphicsModule::Create();
  ::GraphicsModule* module = ::GraphicsModule::Get();
  if (!module || !module->GetPlatform()) {
    std::fprintf(stderr, "no module\n");
    std::exit(1);
  }
  // A fresh module: its font manager and platform record, nothing else yet.
  bool fresh = module->GetFontManager() && !module->GetCodecModuleManager() &&
               !module->GetGlyphWidthProvider();
  {
    kq::CriticalSectionGuard lock(module->GetLock());
    kq::CriticalSectionGuard again(module->GetLock());  // the font manager re-enters it
  }
  ::GraphicsModule::Create();  // a second call keeps the first module
  const GraphicsPlatform& platform = *module->GetPlatform();
  std::fprintf(stderr, "before=%s fresh=%d same=%d flag=%d bound=%d\n",
               existed ? "set" : "null", fresh, ::GraphicsModule::Get() == module,
               platform.windows_2000_or_later, platform.gdiplus.IsBound());
  std::exit(0);
}

TEST_F(GraphicsModule, ComesUpWithTheImagingLibraryBound) {
  EXPECT_EXIT(CreateAndReport(), testing::ExitedWithCode(0),
              "before=null fresh=1 same=1 flag=1 bound=1");
}

TEST_F(GraphicsModule, ComesUpWithoutTheImagingLibrary) {
  WriteSettings("hidden-modules = GDIPLUS.DLL\n");
  EXPECT_EXIT(CreateAndReport(), testing::ExitedWithCode(0),
              "before=null fresh=1 same=1 flag=1 bound=0");
}

TEST_F(GraphicsModule, FlagsWindows2000AndLater) {
  struct Case {
    const char* version;
    int flag;
  } const cases[] = {{"4.0.1381", 0}, {"4.90.3000", 0}, {"5.0.2195", 1}, {"6.1.7601", 1}};
  for (const Case& c : cases) {
    WriteSettings(std::string("windows-version = ") + c.version + "\n");
    EXPECT_EXIT(CreateAndReport(), testing::ExitedWithCode(0),
                "flag=" + std::to_string(c.flag) + " bound=1")
        << c.version;
  }
}

}  // namespace
