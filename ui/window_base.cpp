// Message, timer and invalidation plumbing of a toolkit window.
#include "ui/window_base.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>

namespace pelrin {
namespace {

// Registered once, so customEvent can tell posted messages from other custom events.
const QEvent::Type kPostedMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage : public QEvent {
 public:
  PostedMessage(unsigned message, WPARAM wparam, LPARAM lparam)
      : QEvent(kPostedMessageEvent), message_(message), wparam_(wparam), lparam_(lparam) {}
  unsigned message_;
  WPARAM wparam_;
  LPARAM lparam_;
};

}  // namespace

CWindowBase::CWindowBase(UiContext& ui, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), ui_(&ui) {}

CWindowBase::~CWindowBase() = default;

// An empty handler is stored as well; SendMessage treats it as unmapped and falls through to
// WindowProc.
void CWindowBase::OnMessage(unsigned message, MessageHandler handler) { handlers_[message] = std::move(handler); }

LRESULT CWindowBase::SendMessage(unsigned message, WPARAM wparam, LPARAM lparam) {
  auto found = handlers_.find(message);
  if (found != handlers_.end() && found->second) {
    // A handler may remap its own message; run a copy so it survives that.
    MessageHandler handler = found->second;
    return handler(wparam, lparam);
  }
  return WindowProc(message, wparam, lparam);
}

void CWindowBase::PostMessage(unsigned message, WPARAM wparam, LPARAM lparam) {
  // Qt takes ownership of the event and deletes it after delivery through customEvent, which then
  // calls SendMessage.
  QCoreApplication::postEvent(this, new PostedMessage(message, wparam, lparam));
}

// A negative period is clamped to 0. operator[] creates the timer entry on first use.
void CWindowBase::SetTimer(unsigned id, int milliseconds) { timers_[id].start(std::max(0, milliseconds), this); }

// An unknown id is ignored; a stopped timer keeps its map entry.
void CWindowBase::KillTimer(unsigned id) {
  auto found = timers_.find(id);
  if (found != timers_.end()) found->second.stop();
}

bool CWindowBase::IsTimerRunning(unsigned id) const {
  auto found = timers_.find(id);
  return found != timers_.end() && found->second.isActive();
}

void CWindowBase::OnTimerFired(unsigned id, std::function<void()> handler) { timerHandlers_[id] = std::move(handler); }

// An empty rect, kNoRect among them, schedules no repaint.
void CWindowBase::InvalidateRect(const Rect& rect) {
  if (!rect.IsEmpty()) update(rect.ToQRect());
}

void CWindowBase::Invalidate() { update(); }

LRESULT CWindowBase::WindowProc(unsigned, WPARAM, LPARAM) { return 0; }

void CWindowBase::OnTimer(unsigned) {}

void CWindowBase::customEvent(QEvent* event) {
  if (event->type() == kPostedMessageEvent) {
    auto* posted = static_cast<PostedMessage*>(event);
    SendMessage(posted->message_, posted->wparam_, posted->lparam_);
    return;
  }
  QWidget::customEvent(event);
}

void CWindowBase::timerEvent(QTimerEvent* event) {
  // Finds which numbered timer owns the Qt timer id with a linear scan. Timer events that match
  // none are passed on to QWidget.
  for (auto& [id, timer] : timers_) {
    if (timer.timerId() != event->timerId()) continue;
    const unsigned firing = id;
    auto handler = timerHandlers_.find(firing);
    if (handler != timerHandlers_.end() && handler->second) {
      // The handler is copied before running, so it can remap its own timer while it runs.
      std::function<void()> run = handler->second;
      run();
    } else {
      OnTimer(firing);
    }
    return;
  }
  QWidget::timerEvent(event);
}

}  // namespace pelrin
