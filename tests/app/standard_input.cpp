/*
 * Points standard input at a file holding the text, and on destruction back at the saved
 * descriptor. Both switches drop what stdio had buffered and clear its end-of-file mark, so
 * neither input's leftovers reach a reader of the other.
 */
#include "tests/app/standard_input.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace apptest {

StandardInputFeed::StandardInputFeed(const std::string& text) {
  const std::string path = folder_.Join("input");
  std::ofstream(path, std::ios::binary) << text;
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) throw std::runtime_error("cannot open " + path);
  saved_input_ = ::dup(STDIN_FILENO);
  ::dup2(file, STDIN_FILENO);
  ::close(file);
  // Nothing buffered from before may be read as an answer.
  __fpurge(stdin);
  std::clearerr(stdin);
}

StandardInputFeed::~StandardInputFeed() {
  __fpurge(stdin);
  ::dup2(saved_input_, STDIN_FILENO);
  ::close(saved_input_);
  std::clearerr(stdin);
}

}  // namespace apptest
