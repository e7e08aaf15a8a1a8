// The window program's command line.
#pragma once

#include <optional>

#include "device/session/program_session.h"

namespace pelrin::app {

struct CommandLine {
  ProgramSessionOptions options;
  // Set when the program is to end at once with this status: --help and --version printed, or a
  // command line that cannot be read, with its message printed.
  std::optional<int> exitCode;
};

// Reads the options without an application object, which the window's start builds only once it knows
// it will show a window; --help, --version and errors build a plain one to print with.
CommandLine ReadCommandLine(int argc, char** argv);

}  // namespace pelrin::app
