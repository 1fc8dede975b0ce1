// FileWrite over a file named in the ANSI code page: the PDF writer's output.
#pragma once

#include <cstdio>

#include "base/file_stream.h"

class PdfStdioFileWrite final : public FileWrite {
 public:
  // Creates the file or empties it; check IsOpen().
  explicit PdfStdioFileWrite(const char* path);

  bool IsOpen() const { return file_ != nullptr; }

  // After the first failed write every later one fails too, so that a gap
  // in the file cannot go unnoticed. An empty block writes nothing and
  // succeeds.
  bool WriteBlock(const void* data, uint32_t size) override;
  // Flushes and closes the file: true only when every block reached it
  // (a full disk shows only here). Later writes fail.
  bool Close();
  // Closes the file unless Close did.
  void Release() override;

 private:
  ~PdfStdioFileWrite();

  FILE* file_;
  bool write_failed_ = false;
};
