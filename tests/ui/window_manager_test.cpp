// The skinned windows under a real window manager: openbox on the X display the tests run on, driven by
// the real pointer (XTEST), so that the window manager sees every press, move and release as a user's.
// Skipped when there is no X display. Run one at a time: each test owns the display's window manager.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPointer>

#include "tests/ui/ui_test_support.h"
#include "tests/ui/x_pointer.h"
#include "ui/buttons.h"
#include "ui/popup.h"

namespace pelrin::test {
namespace {

constexpr unsigned kComboId = 13;
constexpr unsigned kComboResult = 1500;
constexpr unsigned kMenuResult = 1501;
constexpr unsigned kMenuFocusLoss = 1502;
constexpr int kMenuKind = 1;

// openbox on the test's display, stopped with the object.
class Openbox {
 public:
  bool Start() {
    pid_ = fork();
    if (pid_ == 0) {
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid_ > 0;
  }
  bool Running() {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
  }
  ~Openbox() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
};

class WindowManagerTest : public ::testing::Test {
 protected:
  // One openbox for the tests of the process, started before the application connects to the display:
  // a window manager that comes later does not take the application's windows reliably.
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    pointer = XPointer::Open().release();
    if (pointer == nullptr || pointer->HasWindowManager()) return;
    // An openbox that takes none of the probe windows within its time is started again.
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
      delete openbox;
      pointer->ForgetWorkArea();
      openbox = new Openbox;
      if (!openbox->Start()) break;
      QElapsedTimer clock;
      clock.start();
      while (!pointer->WindowManagerReady() && openbox->Running() && clock.elapsed() < 5000) QTest::qSleep(20);
      ready = pointer->WindowManagerReady() && pointer->WindowManagerTakesWindows(5000);
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    App();
  }
  static void TearDownTestSuite() {
    delete openbox;
    openbox = nullptr;
    delete pointer;
    pointer = nullptr;
  }
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    ASSERT_NE(pointer, nullptr) << "the X display has no XTEST extension";
    if (openbox == nullptr) GTEST_SKIP() << "a window manager already runs on this display";
    ASSERT_TRUE(ready && openbox->Running()) << "openbox does not take the display";
  }

  // Shows the window and waits until the window manager has mapped and placed it.
  void Show(TestHost& window) {
    window.ShowModeless();
    window.move(200, 150);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(WaitFor([&] { return window.pos() == QPoint(200, 150); })) << "the window manager moved it";
    QTest::qWait(200);
  }
  // Real pointer input at a point of the window; the event loop runs between the steps, as it would.
  void MoveTo(QWidget& window, QPoint p, int pauseMs = 30) {
    const QPoint global = window.mapToGlobal(p);
    pointer->MoveTo(global.x(), global.y());
    QTest::qWait(pauseMs);
  }
  // Where the X server has the window, whatever Qt has heard of it.
  static QPoint OnScreen(QWidget& window) {
    int x = 0, y = 0;
    EXPECT_TRUE(pointer->WindowOrigin(window.winId(), x, y));
    return {x, y};
  }
  void MoveToScreen(QPoint global, int pauseMs = 30) {
    pointer->MoveTo(global.x(), global.y());
    QTest::qWait(pauseMs);
  }

  static inline XPointer* pointer = nullptr;
  static inline Openbox* openbox = nullptr;
  static inline bool ready = false;
  UiContext ui;  // the windows of one test
};

TEST_F(WindowManagerTest, AQuickClickOnTheBackgroundLeavesTheWindowInPlaceAndNotFollowingThePointer) {
  TestHost window(ui, 400, 300);
  Show(window);
  const QPoint start = OnScreen(window);
  MoveTo(window, {200, 200}, 100);
  // Pressed and released before the window manager could take the pointer.
  pointer->PressLeft();
  pointer->ReleaseLeft();
  QTest::qWait(300);
  for (const QPoint p : {QPoint(700, 600), QPoint(50, 40), QPoint(900, 300)}) {
    MoveToScreen(p, 200);
    EXPECT_EQ(OnScreen(window), start) << "after a move to " << p.x() << ", " << p.y();
  }
  EXPECT_EQ(window.pos(), start);
  EXPECT_FALSE(window.IsDraggingWindow());
  EXPECT_FALSE(window.IsWindowDragPending());
}

TEST_F(WindowManagerTest, APressDraggedOnTheBackgroundMovesTheWindowAndTheReleaseEndsIt) {
  TestHost window(ui, 400, 300);
  Show(window);
  const QPoint start = OnScreen(window);
  const QPoint from = window.mapToGlobal(QPoint(200, 200));
  MoveToScreen(from, 100);
  pointer->PressLeft();
  QTest::qWait(100);
  const QPoint delta(90, 60);
  for (int step = 1; step <= 15; ++step) MoveToScreen(from + delta * step / 15, 40);
  QTest::qWait(200);
  pointer->ReleaseLeft();
  ASSERT_TRUE(WaitFor([&] { return OnScreen(window) != start; })) << "the window did not move";
  QTest::qWait(300);
  // The move starts once the pointer is past the drag distance; at most that much of the way is lost.
  const QPoint moved = OnScreen(window) - start;
  const int slack = QApplication::startDragDistance() + 2;
  EXPECT_LE(std::abs(moved.x() - delta.x()), slack) << moved.x();
  EXPECT_LE(std::abs(moved.y() - delta.y()), slack) << moved.y();
  // Released: later moves leave it where it is.
  const QPoint placed = OnScreen(window);
  MoveToScreen(from + QPoint(300, 250), 300);
  EXPECT_EQ(OnScreen(window), placed);
  EXPECT_EQ(window.pos(), placed) << "Qt knows where the window is";
}

TEST_F(WindowManagerTest, APopupOpensUnderItsButtonAndClosesWhenFocusLeavesIt) {
  TestHost window(ui, 400, 300);
  auto combo = std::make_unique<CComboButton>(&window, kComboId, Rect{20, 20, 182, 41}, kComboResult,
                                              QStringLiteral("Pick one"), QString(), 0, true, true, false);
  CComboButton* button = window.AddControl(1, std::move(combo));
  window.OnMessage(kComboResult, [&](WPARAM, LPARAM code) -> LRESULT {
    if (code != kNotifyClicked) return 0;
    auto* menu = new CListPopup(ui, kMenuKind, 117, QRect(30, 0, 116, 22));
    menu->AddItem(QStringLiteral("one"), 1);
    menu->AddItem(QStringLiteral("two"), 2);
    const Rect r = button->rect;
    button->holdHover = true;
    window.OpenPopup(0, menu, {r.left, r.bottom, r.left + 118, r.bottom + 100}, kMenuResult, kComboId, kMenuFocusLoss);
    return 0;
  });
  window.OnMessage(kMenuFocusLoss, [&](WPARAM, LPARAM) -> LRESULT {
    window.ClosePopup(0);
    return 0;
  });
  window.OnMessage(kPopupClosedMessage, [&](WPARAM, LPARAM) -> LRESULT {
    button->holdHover = false;
    return 0;
  });
  Show(window);
  const QPoint start = OnScreen(window);

  MoveTo(window, {40, 30}, 100);
  pointer->PressLeft();
  pointer->ReleaseLeft();
  ASSERT_TRUE(WaitFor([&] { return window.Popup(0) != nullptr && window.Popup(0)->isVisible(); }))
      << "the menu did not open";
  QPointer<CWndPopup> menu = window.Popup(0);
  const QPoint underTheButton = OnScreen(window) + QPoint(20, 41);
  ASSERT_TRUE(WaitFor([&] { return !menu.isNull() && menu->isActiveWindow(); })) << "the menu did not take focus";
  ASSERT_FALSE(menu.isNull());
  EXPECT_EQ(OnScreen(*menu), underTheButton);
  EXPECT_EQ(menu->size(), QSize(118, 2 * 22 + 2)) << "laid out from its items";

  // A click on the window's background activates the window: the menu hears it and its owner closes it.
  MoveTo(window, {300, 250}, 100);
  pointer->PressLeft();
  pointer->ReleaseLeft();
  ASSERT_TRUE(WaitFor([&] { return menu.isNull(); })) << "the menu stayed open";
  EXPECT_EQ(window.Popup(0), nullptr);
  EXPECT_FALSE(button->holdHover);
  EXPECT_EQ(OnScreen(window), start);
}

}  // namespace
}  // namespace pelrin::test
