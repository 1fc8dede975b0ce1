// Owner of the codec modules: every codec operation is reached through one of
// these module objects.
#pragma once

#include "base/memory_manager.h"

class BasicModule;
class FaxModule;
class JpegModule;
class JpxModule;
class Jbig2Module;
class IccModule;
class FlateModule;
class PngModule;
class GifModule;
class BmpModule;
class TiffModule;

// A null module field means the module is unavailable (its allocation failed
// or it is not part of this build). Callers must treat a null module as a
// failure of their own operation.
struct CodecModuleManager : ManagedObject {
  BasicModule* basic_module = nullptr;
  FaxModule* fax_module = nullptr;
  JpegModule* jpeg_module = nullptr;
  JpxModule* jpx_module = nullptr;
  Jbig2Module* jbig2_module = nullptr;
  IccModule* icc_module = nullptr;
  FlateModule* flate_module = nullptr;
  PngModule* png_module = nullptr;
  GifModule* gif_module = nullptr;
  BmpModule* bmp_module = nullptr;
  TiffModule* tiff_module = nullptr;

  // Null when the record itself cannot be allocated; a module whose
  // allocation fails stays null and the others are still created.
  static CodecModuleManager* Create();
  // Frees every module and the record; null is ignored.
  static void Destroy(CodecModuleManager* manager);

  CodecModuleManager();
  ~CodecModuleManager();
  CodecModuleManager(const CodecModuleManager&) = delete;
  CodecModuleManager& operator=(const CodecModuleManager&) = delete;
};
