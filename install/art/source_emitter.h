// Writes a set's pictures as C++: a header that declares each picture's
// bytes and a source that holds them as string literals.
#pragma once

#include <string>
#include <vector>

#include "install/art/picture_sets.h"

namespace kq_art {

// FOLDER/SET_pictures.h and FOLDER/SET_pictures.cpp; false with a message
// when a file cannot be written.
bool WriteSetSources(const std::string& set, const std::vector<PictureSpec>& pictures,
                     const std::string& folder, std::string* error);

}  // namespace kq_art
