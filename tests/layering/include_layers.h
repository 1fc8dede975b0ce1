// The libraries in their include order, and a reader that finds the
// includes of a source file that reach a library above the file's own.
#ifndef KQ_TESTS_LAYERING_INCLUDE_LAYERS_H_
#define KQ_TESTS_LAYERING_INCLUDE_LAYERS_H_

#include <istream>
#include <string>
#include <vector>

namespace kqtest {

// A library and the folders that hold it. A file belongs to the layer of
// the longest folder its path starts with, so "platform" holds what
// "platform/core" and the other services' folders leave over.
struct Layer {
  std::string name;
  std::vector<std::string> folders;
};

// The libraries, lowest first: a file may include its own library and those
// before it here, never one after it.
extern const std::vector<Layer> kLayers;

// Above every library: the tests, which no product file includes.
extern const std::string kTestsFolder;

// The index in kLayers of the library holding `path` (relative to the
// repository root, '/' separated, "." and ".." resolved), kLayers.size()
// for the tests, or -1 outside them all.
int LayerOf(const std::string& path);

// "PATH:LINE: includes TARGET" for each include in `text` that reaches a
// library above the one holding `path`, or the tests; a quoted include is
// read both from the repository root and from the file's own folder, as
// the compiler may find it either way.
std::vector<std::string> UpwardIncludes(const std::string& path, std::istream& text);

}  // namespace kqtest

#endif  // KQ_TESTS_LAYERING_INCLUDE_LAYERS_H_
