/*
 * Connects libjpeg's callbacks to data in memory and turns its fatal errors into a jump to the
 * caller's setjmp. The whole-data source answers a request for more with an end-of-image marker,
 * while the block source answers with FALSE, so libjpeg suspends until GiveJpegBlock supplies the
 * next block. A source is initialised once; after that libjpeg itself moves its read pointer and
 * byte count.
 */
#include "codec/jpeg_library.h"

#include <algorithm>
#include <cstring>

#include "base/codec_limits.h"

namespace {

// libjpeg does not expect error_exit to return. The cast holds because `manager` is the first
// member of JpegErrorManager.
[[noreturn]] void JumpBack(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}
void IgnoreFormat(j_common_ptr, char* buffer) { buffer[0] = '\0'; }

const JOCTET kEndOfImage[2] = {0xFF, 0xD9};

void NothingToDo(j_decompress_ptr) {}
// FALSE makes libjpeg suspend at an unexpected restart marker instead of searching for a place to
// resume.
boolean RefuseRestartResync(j_decompress_ptr, int) { return FALSE; }

boolean FillFromData(j_decompress_ptr info) {
  auto* source = reinterpret_cast<JpegDataSource*>(info->src);
  // From here bytes_in_buffer counts the marker's bytes, so JpegDataSourceConsumed needs the flag
  // to report the full size.
  source->past_end = true;
  source->manager.next_input_byte = kEndOfImage;
  source->manager.bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

// A skip past the data's end leaves nothing to read but the marker.
void SkipInData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* manager = info->src;
  const size_t skipped = std::min(size_t(count), manager->bytes_in_buffer);
  manager->next_input_byte += skipped;
  manager->bytes_in_buffer -= skipped;
}

boolean WaitForBlock(j_decompress_ptr) { return FALSE; }

void SkipInBlocks(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  auto* source = reinterpret_cast<JpegBlockSource*>(info->src);
  if (size_t(count) <= source->manager.bytes_in_buffer) {
    source->manager.next_input_byte += count;
    source->manager.bytes_in_buffer -= size_t(count);
    return;
  }
  // With 30 bytes left, a skip of 100 leaves 70 owed: a next block of 50 is dropped whole, and the
  // one after it starts at its byte 20.
  source->skip_pending = size_t(count) - source->manager.bytes_in_buffer;
  source->manager.next_input_byte += source->manager.bytes_in_buffer;
  source->manager.bytes_in_buffer = 0;
}

}  // namespace

jpeg_error_mgr* InitJpegErrors(JpegErrorManager* errors) {
  // jpeg_std_error fills in every handler, so the replacements must come after it.
  jpeg_error_mgr* manager = jpeg_std_error(&errors->manager);
  manager->error_exit = JumpBack;
  manager->emit_message = IgnoreMessage;
  manager->output_message = IgnoreOutput;
  manager->format_message = IgnoreFormat;
  manager->reset_error_mgr = IgnoreOutput;
  return manager;
}

void LimitJpegMemory(j_common_ptr info) { info->mem->max_memory_to_use = kMaxCodecBufferSize; }

void InitJpegDataSource(JpegDataSource* source, const uint8_t* data, size_t size) {
  std::memset(source, 0, sizeof *source);
  source->data = data;
  source->size = size;
  source->manager.next_input_byte = data;
  source->manager.bytes_in_buffer = size;
  source->manager.init_source = NothingToDo;
  source->manager.fill_input_buffer = FillFromData;
  source->manager.skip_input_data = SkipInData;
  source->manager.resync_to_restart = RefuseRestartResync;
  source->manager.term_source = NothingToDo;
}

size_t JpegDataSourceConsumed(const JpegDataSource& source) {
  return source.past_end ? source.size : source.size - source.manager.bytes_in_buffer;
}

void InitJpegBlockSource(JpegBlockSource* source) {
  std::memset(source, 0, sizeof *source);
  source->manager.init_source = NothingToDo;
  source->manager.fill_input_buffer = WaitForBlock;
  source->manager.skip_input_data = SkipInBlocks;
  source->manager.resync_to_restart = RefuseRestartResync;
  source->manager.term_source = NothingToDo;
}

void GiveJpegBlock(JpegBlockSource* source, const uint8_t* data, size_t size) {
  if (source->skip_pending > size) {
    source->skip_pending -= size;
    source->manager.next_input_byte = data + size;
    source->manager.bytes_in_buffer = 0;
    return;
  }
  source->manager.next_input_byte = data + source->skip_pending;
  source->manager.bytes_in_buffer = size - source->skip_pending;
  source->skip_pending = 0;
}

void SkipToStartOfImage(const uint8_t** data, size_t* size) {
  // Testing `i + 1 < *size` keeps the pair inside the data and, unlike `*size - 1`, does not wrap
  // when the size is 0.
  for (size_t i = 0; i + 1 < *size; i++) {
    if ((*data)[i] == 0xFF && (*data)[i + 1] == 0xD8) {
      *data += i;
      *size -= i;
      return;
    }
  }
}
