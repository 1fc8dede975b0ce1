// Paths of data files: a folder joined with a file name, and the folder of
// the running program.
#pragma once

#include "base/byte_string.h"

// The folder and the file name with one separator between them: none is
// added when the folder ends in "\" or "/" (or is empty); otherwise the
// separator the folder uses, "/" when it holds one, else "\".
ByteString JoinResourcePath(ByteStringView folder, ByteStringView file_name);

// The running program's path up to and including its last "\" or "/";
// empty when the path cannot be found or holds no separator.
ByteString ProgramFolder();
