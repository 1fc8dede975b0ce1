// The runtime library's path splitter. "/" separates folders as "\" does.
#pragma once

constexpr int _MAX_PATH = 260;
constexpr int _MAX_DRIVE = 3;
constexpr int _MAX_DIR = 256;
constexpr int _MAX_FNAME = 256;
constexpr int _MAX_EXT = 256;

// Splits `path` into the drive ("C:"), the folder with its last separator,
// the base name and the extension with its dot. Each part goes to its buffer
// of _MAX_DRIVE, _MAX_DIR, _MAX_FNAME or _MAX_EXT bytes, cut to fit; a null
// buffer skips that part.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
