// The window marks the config folder it keeps: an flock on <config>/pelrin.window, held for its whole run,
// with the path of its instance socket in the file. The instance folder follows XDG_RUNTIME_DIR, which a
// cron job, an ssh login or a script may see differently; the config folder is what two programs must not
// keep at once, so through the mark a second start or pelrinctl finds the window whatever runtime folder
// it sees.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pelrin {

inline constexpr char kWindowMarkFileName[] = "pelrin.window";

class WindowMark {
 public:
  enum class Outcome {
    kTaken,          // this process keeps the folder now
    kHeldElsewhere,  // another window keeps it (MarkedWindowSocket tells where it listens)
    kFailed,         // the file could not be made or locked (problem() says why)
  };

  WindowMark() = default;
  ~WindowMark();
  WindowMark(const WindowMark&) = delete;
  WindowMark& operator=(const WindowMark&) = delete;

  // Takes the mark of `configFolder` without waiting and writes `socketPath` into it (empty: the window
  // takes no requests). The file is the user's alone (0600) and never reached through a symbolic link.
  Outcome Take(const std::filesystem::path& configFolder, const std::string& socketPath);
  const std::string& problem() const { return problem_; }

 private:
  int fd_ = -1;
  std::string problem_;
};

// Whether a window keeps `configFolder`: the socket path its mark holds (empty when it takes no requests
// or has not written it yet). None when no window holds the mark.
std::optional<std::string> MarkedWindowSocket(const std::filesystem::path& configFolder);

}  // namespace pelrin
