// Answering the window's modal dialogs from a test: the dialog runs its own event loop, so the answer is
// given from a timer inside that loop once the dialog is shown.
#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <functional>

#include "settings/language.h"
#include "ui/attention_dlg.h"

namespace pelrin::test {

// The first visible top-level window of type T, or null.
template <class T>
T* OpenWindow() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* found = dynamic_cast<T*>(top); found != nullptr && found->isVisible()) return found;
  }
  return nullptr;
}

// Answers the next window of type T from inside its modal run (or right after it appears); `answered`
// counts the answers.
template <class T>
void AnswerWhenOpen(std::function<void(T*)> answer, int* answered) {
  auto* poll = new QTimer();
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, answered] {
    if (T* window = OpenWindow<T>()) {
      poll->stop();
      poll->deleteLater();
      answer(window);
      ++*answered;
    }
  });
  poll->start();
}

// Answers the next attention box with OK and keeps its message (and its title, when asked).
inline void AnswerAttention(QString* message, int* answered, QString* title = nullptr) {
  AnswerWhenOpen<CAttentionDlg>(
      [message, title](CAttentionDlg* box) {
        if (title != nullptr) *title = box->title;
        *message = box->message;
        box->SendMessage(CAttentionDlg::kOkButtonId, 0, kNotifyClicked);
      },
      answered);
}

}  // namespace pelrin::test
