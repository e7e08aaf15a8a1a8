// What the window does for a second start and for pelrinctl commands sent through its instance socket.
#pragma once

#include <QByteArray>

namespace pelrin {
class ProgramSession;
}

namespace pelrin::app {

class CPelrinDlg;

// One request line (fields split by tabs) in, one answer line out: "ok" for the restore request, else
// "<exit status>\t<message>". Unknown requests are refused without any change.
QByteArray AnswerInstanceRequest(CPelrinDlg& window, ProgramSession& program, const QByteArray& request);

}  // namespace pelrin::app
