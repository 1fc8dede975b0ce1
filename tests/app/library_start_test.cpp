// Library start brings up the codec modules, the graphics module and the
// page model in one piece; stop takes down the managers but not the
// graphics module, which the process keeps.
#include <gtest/gtest.h>

#include "app/library_start.h"
#include "codec/codec_module_manager.h"
#include "graphics/graphics_module.h"
#include "pdf/core/module_manager.h"
#include "pdf/core/resource_path.h"
#include "tests/app/app_machine.h"

namespace {

class LibraryStart : public apptest::AppMachineTest {};

TEST_F(LibraryStart, StartHandsOneCodecManagerToBothModulesAndStopKeepsTheGraphicsModule) {
  ASSERT_EQ(StartLibrary(), 1);
  ModuleManager* modules = ModuleManager::Get();
  ASSERT_NE(modules, nullptr);
  CodecModuleManager* codecs = modules->GetCodecModuleManager();
  ASSERT_NE(codecs, nullptr);
  EXPECT_NE(codecs->fax_module, nullptr);
  EXPECT_NE(codecs->jpeg_module, nullptr);
  EXPECT_NE(codecs->tiff_module, nullptr);
  GraphicsModule* graphics = GraphicsModule::Get();
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->GetCodecModuleManager(), codecs);
  EXPECT_NE(modules->GetPageModule(), nullptr);
  EXPECT_NE(modules->GetRenderModule(), nullptr);
  EXPECT_FALSE(ProgramFolder().AsView().IsEmpty());
  EXPECT_EQ(modules->ResourcePath(ByteStringView(), "kvdfcjk.bin"),
            JoinResourcePath(ProgramFolder(), "kvdfcjk.bin"));

  EXPECT_EQ(StopLibrary(), 1);
  EXPECT_EQ(ModuleManager::Get(), nullptr);
  EXPECT_EQ(GraphicsModule::Get(), graphics);
  // The destroyed codec manager is not left behind in the graphics module.
  EXPECT_EQ(graphics->GetCodecModuleManager(), nullptr);

  // A second run of the program's steps finds the same graphics module.
  ASSERT_EQ(StartLibrary(), 1);
  EXPECT_EQ(GraphicsModule::Get(), graphics);
  EXPECT_EQ(graphics->GetCodecModuleManager(), ModuleManager::Get()->GetCodecModuleManager());
  StopLibrary();
}

}  // namespace
