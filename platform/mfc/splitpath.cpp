/*
 * Cuts a path into four adjoining slices by moving pointers along it, so the parts joined together
 * give the path again unless one was cut to fit.
 */
#include "platform/mfc/splitpath.h"

#include <algorithm>
#include <cstring>

namespace {

void CopyPart(const char* start, const char* end, char* out, size_t out_size) {
  if (!out) return;
  const size_t length = std::min(static_cast<size_t>(end - start), out_size - 1);
  std::memcpy(out, start, length);
  out[length] = '\0';
}

}  // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  if (!path) path = "";
  const char* rest = path;
  if (rest[0] != '\0' && rest[1] == ':') rest += 2;
  CopyPart(path, rest, drive, _MAX_DRIVE);

  const char* end = rest + std::strlen(rest);
  const char* name = rest;
  for (const char* at = rest; at != end; ++at) {
    if (*at == '/' || *at == '\\') name = at + 1;
  }
  CopyPart(rest, name, dir, _MAX_DIR);

  // The last dot of the name counts: "a.tar.gz" gives "a.tar" and ".gz". Without a dot the
  // extension is empty.
  const char* dot = end;
  for (const char* at = name; at != end; ++at) {
    if (*at == '.') dot = at;
  }
  CopyPart(name, dot, fname, _MAX_FNAME);
  CopyPart(dot, end, ext, _MAX_EXT);
}
