// The libraries in their include order, and a reader that finds the
// includes of a source file that reach a library above the file's own.
#ifndef KQ_TESTS_LAYERING_INCLUDE_LAYERS_H_
#define KQ_TESTS_LAYERING_INCLUDE_LAYERS_H_

#include <istream>
#include <string>
#include <vector>

namespace kqtest {

// The library folders, lowest first: a file may include its own library and
// those before it here, never one after it.
extern const std::vector<std::string> kLayers;

// The index in kLayers of the library holding `path` (relative to the
// repository root, '/' separated), or -1 outside them all.
int LayerOf(const std::string& path);

// "PATH:LINE: includes LIBRARY/..." for each include in `text` of a library
// above the one holding `path`.
std::vector<std::string> UpwardIncludes(const std::string& path, std::istream& text);

}  // namespace kqtest

#endif  // KQ_TESTS_LAYERING_INCLUDE_LAYERS_H_
