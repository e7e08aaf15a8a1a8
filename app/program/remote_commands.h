// What the window does for a second start and for pelrinctl commands sent through its instance socket.
#pragma once

#include <QByteArray>

#include "app/program/single_instance.h"

namespace pelrin {
class ProgramSession;
}

namespace pelrin::app {

class CPelrinDlg;

// One request line (fields split by tabs) in, one answer line out through `reply`: "ok" for the restore
// request, else "<exit status>\t<stdout>\t<stderr>". Unknown requests are refused without any change.
// Commands that write the mouse reply once their frames are out, with what the mouse took.
void AnswerInstanceRequest(CPelrinDlg& window, ProgramSession& program, const QByteArray& request,
                           const SingleInstance::Reply& reply);

}  // namespace pelrin::app
