// fopen for paths that may name a mapped drive ("C:\dir\file"): such a
// path is opened at its place below the machine root (windows_path.h), so
// that an installed program finds its files; any other path is the host's.
#pragma once

#include <cstdio>

namespace kq {

FILE* OpenMappedFile(const char* path, const char* mode);

}  // namespace kq
