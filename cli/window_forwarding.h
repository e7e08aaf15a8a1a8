// Commands that change profiles go to the running window when there is one: the window applies them,
// writes the mouse through its own pass and saves, so its deferred save cannot undo them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelrin::cli {

struct ForwardedOutcome {
  int status = 0;    // pelrinctl's exit status
  std::string out;   // printed on stdout
  std::string err;   // printed on stderr, each line after "pelrinctl: "
};

// The window's answer line: "<status>\t<stdout text>\t<stderr text>", backslash, tab and line feed in the
// texts written as \\, \t and \n. None when the line is not of that shape.
std::optional<ForwardedOutcome> ParseWindowAnswer(const std::string& line);

// The window's socket (InstanceSocketPath of InstanceFolder).
std::string WindowSocketPath();

// Sends the request (fields joined by tabs, one line) to the running window: at the instance folder's
// socket, else at the one the config folder's mark names. None when no window of this user listens, or
// its folder is not the user's own and private. The window may take as long as it keeps
// reporting progress; one that stays silent for 10 s ends the command with status 1 and a line that says
// the outcome is not known (a stopped window may still carry the command out once it runs again).
std::optional<ForwardedOutcome> ForwardToWindow(const std::vector<std::string>& request);

// Has the running window carry out the request: false when no window runs. When it ran, its texts go to
// stdout and stderr as the command run alone would print them, and a status other than 0 ends the command.
// A window that runs (WindowRuns) but takes no requests ends the command with one line: its next save
// would undo whatever the command wrote.
bool CarriedOutByWindow(const std::vector<std::string>& request);

// Whether a pelrin window of this user runs. The window holds an exclusive flock on instance.lock in the
// instance folder, and on the mark of the config folder it keeps (WindowMark), for its whole run; a shared
// flock that cannot be had on either says it does. The shared lock, when had, is dropped at once. A folder
// that is not the user's own and private counts as no window.
bool WindowRuns();

// Ends a command that would write the settings while a window runs (and keeps them): one line,
// "cannot <what> while the pelrin window runs: ...", and exit status 1. Returns when no window runs.
void RefuseWhileWindowRuns(const std::string& what);

}  // namespace pelrin::cli
