// The temporary copy's last act: a hidden shell that deletes the program
// once it has ended.
#pragma once

#include "platform/core/windows_types.h"

namespace kq_install {

// 0 when the deleting shell was started, else the Windows error.
DWORD SelfDelete();

}  // namespace kq_install
