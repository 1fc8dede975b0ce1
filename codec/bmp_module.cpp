/*
 * Forwards each entry to the decoder it is given. ReadHeader and LoadImage run under that
 * decoder's latch, which turns a CodecFailure into 0 and repeats the first failure on later calls.
 */
#include "codec/bmp_module.h"

#include "codec/bmp_decoder.h"

// Decoders share this text, and a successful entry does not clear it.
const char* BmpModule::GetLastError() { return error_text; }

BmpDecoder* BmpModule::Start(void* client) {
  if (!seek_callback || !row_callback) return nullptr;
  return new BmpDecoder(seek_callback, row_callback, client);
}

void BmpModule::Finish(BmpDecoder* context) { delete context; }

uint32_t BmpModule::GetAvailInput(BmpDecoder* context, const uint8_t** data) {
  return context->input().Available(data);
}

void BmpModule::Input(BmpDecoder* context, const uint8_t* data, uint32_t size) {
  context->input().Set(data, size);
}

int BmpModule::ReadHeader(BmpDecoder* context, ImageInfo* info) {
  return context->latch().Run(error_text, [&] { return context->ReadHeader(info); });
}

int BmpModule::LoadImage(BmpDecoder* context) {
  return context->latch().Run(error_text, [&] { return context->LoadImage(); });
}
