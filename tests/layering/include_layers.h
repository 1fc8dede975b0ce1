// The libraries in their include order, a reader that finds the includes
// of a source file that reach a library above the file's own, and the walk
// that applies it to every product file.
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

// Above every library: the tests and the benchmarks, which may include any
// library and which no product file includes.
extern const std::vector<std::string> kAboveFolders;

// The index in kLayers of the library holding `path` (relative to the
// repository root, '/' separated, "." and ".." resolved), kLayers.size()
// for the tests and the benchmarks, or -1 outside them all.
int LayerOf(const std::string& path);

// "PATH:LINE: includes TARGET" for each include in `text` that reaches a
// library above the one holding `path`, or the tests; a quoted include is
// read both from the repository root and from the file's own folder, as
// the compiler may find it either way.
std::vector<std::string> UpwardIncludes(const std::string& path, std::istream& text);

// Every C or C++ source and header below `root` (the repository root) that
// the product holds: all but those of kAboveFolders, of hidden folders and
// of build trees (folders holding a CMakeCache.txt). Relative to `root`,
// sorted.
std::vector<std::string> ProductSources(const std::string& root);

// What breaks the layering below `root`: "PATH: in no layer" for each
// product source outside every library's folders, and the UpwardIncludes
// of the others.
std::vector<std::string> LayeringFaults(const std::string& root);

}  // namespace kqtest

#endif  // KQ_TESTS_LAYERING_INCLUDE_LAYERS_H_
