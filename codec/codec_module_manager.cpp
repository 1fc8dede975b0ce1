#include "codec/codec_module_manager.h"

#include "codec/basic_module.h"
#include "codec/bmp_module.h"
#include "codec/fax_module.h"
#include "codec/flate_module.h"
#include "codec/gif_module.h"
#include "codec/icc_module.h"
#include "codec/jbig2/jbig2_module.h"
#include "codec/jpeg_module.h"
#include "codec/jpx_module.h"
#include "codec/png_module.h"
#include "codec/module_allocation.h"
#include "codec/tiff_module.h"

CodecModuleManager* CodecModuleManager::Create() { return new CodecModuleManager(); }

void CodecModuleManager::Destroy(CodecModuleManager* manager) { delete manager; }

// Modules are created in a fixed order: basic, fax, JPEG, JPEG 2000, JBIG2,
// ICC, PNG, GIF, BMP, TIFF, flate. Each module's own code adds its step at
// its place in that order.
CodecModuleManager::CodecModuleManager() {
  basic_module = CreateModule<BasicModule>();
  fax_module = CreateModule<FaxModule>();
  jpeg_module = CreateModule<JpegModule>();
  jpx_module = CreateModule<JpxModule>();
  jbig2_module = CreateModule<Jbig2Module>();
  icc_module = CreateModule<IccModule>();
  png_module = CreateModule<PngModule>();
  gif_module = CreateModule<GifModule>();
  bmp_module = CreateModule<BmpModule>();
  tiff_module = CreateModule<TiffModule>();
  flate_module = CreateModule<FlateModule>();
}

CodecModuleManager::~CodecModuleManager() {
  DestroyModule(basic_module);
  DestroyModule(fax_module);
  DestroyModule(jpeg_module);
  DestroyModule(jpx_module);
  DestroyModule(jbig2_module);
  DestroyModule(icc_module);
  DestroyModule(flate_module);
  DestroyModule(png_module);
  DestroyModule(gif_module);
  DestroyModule(bmp_module);
  DestroyModule(tiff_module);
}
