// A program session for a test whose options are meant to be accepted: a refused start ends the test
// program with the reason, since nothing after it could run.
#pragma once

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include "device/session/program_session.h"

namespace pelrin {

inline std::unique_ptr<ProgramSession> OpenSessionForTest(const ProgramSessionOptions& options,
                                                          device::SessionEvents events = {}, Clock* clock = nullptr) {
  Result<std::unique_ptr<ProgramSession>> opened = ProgramSession::Open(options, std::move(events), clock);
  if (!opened) {
    std::cerr << "the test's program session was refused: " << opened.status().error << '\n';
    std::abort();
  }
  return std::move(*opened);
}

}  // namespace pelrin
