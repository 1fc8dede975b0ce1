// What a machine program does around its own code: it registers its record
// (process_records.h), waits while it is suspended (and, as IDLE behind a
// HIGH creator, until the creator has ended), takes its Windows folder,
// runs, writes its exit status to the transcript and releases its image.
// The entry glue of WinMain programs (win_main.h) and the framework's entry
// point run their programs through it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/windows_types.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

namespace kq {

// How a creator names the record it wrote for the program it starts.
inline constexpr char kProcessRecordVariable[] = "KQ_PROCESS_RECORD";

using MachineProgram = std::function<int(HINSTANCE instance, const std::string& tail, int show)>;

// Runs `program` as a registered machine program and returns its status.
int RunMachineProgram(int argc, char** argv, const MachineProgram& program);

// The command line after the program's token and the blanks that follow,
// as WinMain receives it.
std::string_view CommandLineTail(std::string_view line);

// The program's own instance handle, as WinMain gets it; its resources
// are found through it.
HINSTANCE OwnInstance();

// The host path of the running program file.
std::string OwnImagePath();

}  // namespace kq
