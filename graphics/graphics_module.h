// The graphics engine's process-wide object: its lock, the font manager, the
// codec module manager and the platform record. Created once at library
// start and kept until the process ends.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"
#include "graphics/gdiplus_binding.h"
#include "platform/core/critical_section.h"

class CodecModuleManager;
class FontManager;
class GlyphWidthProvider;

// What the engine knows of the system it runs on.
struct GraphicsPlatform : public ManagedObject {
  // 1 on Windows 2000 and later (major version 5 or more), else 0.
  int32_t windows_2000_or_later = 0;
  GdiplusBinding gdiplus;
};

class GraphicsModule : public ManagedObject {
 public:
  // Makes the singleton with its platform record; a second call does nothing.
  static void Create();
  // Null before Create.
  static GraphicsModule* Get();

  GraphicsModule();
  GraphicsModule(const GraphicsModule&) = delete;
  GraphicsModule& operator=(const GraphicsModule&) = delete;

  // Serialises font-engine work: face creation, glyph loading and measuring.
  LPCRITICAL_SECTION GetLock() { return &lock_; }
  GlyphWidthProvider* GetGlyphWidthProvider() const { return glyph_width_provider_; }
  FontManager* GetFontManager() const { return font_manager_; }
  CodecModuleManager* GetCodecModuleManager() const { return codec_module_manager_; }
  // Library start hands its codec module manager over once it exists.
  void SetCodecModuleManager(CodecModuleManager* manager) { codec_module_manager_ = manager; }
  GraphicsPlatform* GetPlatform() const { return platform_; }

 private:
  uint32_t reserved_words_[2] = {};
  CRITICAL_SECTION lock_;
  GlyphWidthProvider* glyph_width_provider_ = nullptr;  // no provider is ever set
  FontManager* font_manager_ = nullptr;
  CodecModuleManager* codec_module_manager_ = nullptr;
  GraphicsPlatform* platform_ = nullptr;
};
