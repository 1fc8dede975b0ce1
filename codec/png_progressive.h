// Progressive PNG decoding: the caller feeds pieces of the file as they
// come, and the PngModule's callbacks receive the header and the rows.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

class PngModule;
struct png_struct_def;
struct png_info_def;

class PngProgressiveDecoder : public ManagedObject {
 public:
  // Null when memory is short (the module's error text says so).
  static PngProgressiveDecoder* Create(PngModule& module, void* client);
  ~PngProgressiveDecoder();
  PngProgressiveDecoder(const PngProgressiveDecoder&) = delete;
  PngProgressiveDecoder& operator=(const PngProgressiveDecoder&) = delete;

  // 1, or 0 with the reason in the module's error text; after an error
  // every later piece gives 0.
  int Input(const uint8_t* data, uint32_t size);

 private:
  PngProgressiveDecoder(PngModule& module, void* client) : module_(module), client_(client) {}

  static void OnHeader(png_struct_def* png, png_info_def* info);
  static void OnRow(png_struct_def* png, unsigned char* new_row, uint32_t row, int pass);
  // Sets the transforms that turn the file's pixels into the colour type
  // the caller asked for.
  void PrepareOutput(int file_color_type, int wanted_color_type);

  PngModule& module_;
  void* client_;
  png_struct_def* png_ = nullptr;
  png_info_def* info_ = nullptr;
  bool failed_ = false;
};
