// Writing a file so that it is never seen half written: the new bytes go to
// a temporary file beside the destination, which takes the destination's
// place only when it is complete.
#pragma once

#include <functional>

// `write` gets the path of a new, empty file in the destination's folder
// (a unique name, a new file's permissions) and writes the whole file
// there. When it succeeds, the file is renamed over `destination`, keeping
// the permission bits of a file it replaces; a symbolic link is followed
// and its target replaced. When it fails or throws (the exception passes
// on), or the program is interrupted meanwhile, the file is removed and an
// existing destination stays as it was.
// False when the destination is read-only or not a file, the temporary file
// cannot be created, `write` fails or the rename fails. The destination may
// be the file `write` reads from.
bool WriteViaTemporaryFile(const char* destination,
                           const std::function<bool(const char* path)>& write);
