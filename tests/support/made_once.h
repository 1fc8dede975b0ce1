// Files made by external tools (python3-pil, ImageMagick, fonttools, ...),
// made once per build of a test executable instead of once per test: ctest
// runs every test in a process of its own, and on a loaded machine a tool
// started for each of them multiplies the suite's cost.
#pragma once

#include <functional>
#include <string>

namespace kqtest {

// The folder holding the files `make` writes for `name`. The first process
// to ask makes them and publishes the folder whole by renaming it; the
// others wait for it and read the published folder. `recipe`
// is what decides the files besides the executable itself (the scripts run,
// their arguments): a changed recipe or a rebuilt executable makes them
// again. `make` returns false when a tool failed; the answer is then empty
// and nothing is published.
std::string MadeOnce(const std::string& name, const std::string& recipe,
                     const std::function<bool(const std::string& folder)>& make);

// The text of a file, for a recipe that names a script by its path.
std::string ScriptRecipe(const std::string& path);

}  // namespace kqtest
