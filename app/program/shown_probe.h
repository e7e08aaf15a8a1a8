// For the start-up benchmark: when PELRIN_EXIT_WHEN_SHOWN is set, a window prints the monotonic time
// of its first paint ("shown <nanoseconds>") on standard output and the program exits right after it.
#pragma once

class QWidget;

namespace pelrin::app {

// Watches `window` when the variable is set; does nothing otherwise.
void ExitWhenShownIfAsked(QWidget& window);

}  // namespace pelrin::app
