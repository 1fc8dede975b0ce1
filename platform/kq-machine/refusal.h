// How the commands end when they cannot do what was asked.
#pragma once

#include <cstdio>
#include <string>

#include "platform/kq-machine/commands.h"

namespace kq_machine {

inline int Refuse(const std::string& message) {
  std::fprintf(stderr, "kq-machine: %s\n", message.c_str());
  return kRefused;
}

inline int UsageError(const std::string& message) {
  std::fprintf(stderr, "kq-machine: %s (see kq-machine --help)\n", message.c_str());
  return kUsageError;
}

}  // namespace kq_machine
