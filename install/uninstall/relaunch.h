// The first start of uninstall runs from the folder it is to empty, so it
// copies itself to the temporary folder and starts that copy instead.
#pragma once

#include "install/common/bounded_path.h"

namespace kq_install {

struct ProgramPaths {
  PathBuffer temporary_folder;  // without a trailing slash
  PathBuffer own_path;
};

// False, with the error text set, when either path cannot be read whole.
bool ReadProgramPaths(ProgramPaths* paths);

// Whether the program's folder is the temporary folder, both taken in long
// form (as they stand when that fails) and compared without regard to case.
bool RunsFromTemporaryFolder(const ProgramPaths& paths);

// Copies the program to a unique "Kov….exe" in the temporary folder and
// starts it: true. False, the copy deleted and the error text set, when
// the name, the copy or the start fails.
bool StartTemporaryCopy(const ProgramPaths& paths);

}  // namespace kq_install
