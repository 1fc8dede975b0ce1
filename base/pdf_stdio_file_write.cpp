/*
 * Writes blocks one after another through stdio and keeps a failure in write_failed_, which
 * WriteBlock and Close both report.
 */
#include "base/pdf_stdio_file_write.h"

#include "platform/files/mapped_fopen.h"

PdfStdioFileWrite::PdfStdioFileWrite(const char* path) : file_(kq::OpenMappedFile(path, "wb")) {}

PdfStdioFileWrite::~PdfStdioFileWrite() {
  if (file_) std::fclose(file_);
}

bool PdfStdioFileWrite::WriteBlock(const void* data, uint32_t size) {
  if (!file_ || write_failed_) return false;
  // fwrite returns 0 for an empty block, which the test below would take for a failure.
  if (size == 0) return true;
  if (std::fwrite(data, size, 1, file_) != 1) write_failed_ = true;
  return !write_failed_;
}

bool PdfStdioFileWrite::Close() {
  if (!file_) return false;
  // fclose writes out what is still buffered and reports if that failed.
  const bool closed = std::fclose(file_) == 0;
  // Cleared so that the destructor does not close the file a second time.
  file_ = nullptr;
  return closed && !write_failed_;
}

void PdfStdioFileWrite::Release() { delete this; }
