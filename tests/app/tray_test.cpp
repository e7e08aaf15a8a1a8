// The tray icon in a real tray (trayer on the test's X server): the icon is embedded, a double click on
// it brings the hidden window back, and its menu holds exactly the two commands, the second ending the run.
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <optional>

#include "app/desktop/tray.h"
#include "tests/app/window_fixture.h"

// Xlib last: its macros clash with names in Qt's headers.
#include "tests/app/x_display.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;

// The tray host for the test, and the X connection that plays the user's pointer.
class TrayTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    ASSERT_FALSE(trayer.isEmpty()) << "trayer is a test dependency";
    // No session bus: Qt takes the X tray, which trayer provides.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    tray_.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                         QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--SetDockType"),
                         QStringLiteral("false")});
    ASSERT_TRUE(tray_.waitForStarted(3000));
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));
    display_.emplace();
    ASSERT_NE(display_->get(), nullptr);
    Open("wired");
  }
  void TearDown() override {
    WindowFixture::TearDown();
    display_.reset();
    tray_.kill();
    tray_.waitForFinished(3000);
  }

  // The centre of the icon's window, in root coordinates; none until the tray embedded it.
  std::optional<QPoint> IconCentre() {
    for (QWidget* widget : QApplication::allWidgets()) {
      if (QLatin1String(widget->metaObject()->className()) != QLatin1String("QSystemTrayIconSys")) continue;
      if (!widget->isVisible()) continue;
      Window child = 0;
      int x = 0, y = 0;
      Display* display = display_->get();
      if (!XTranslateCoordinates(display, static_cast<Window>(widget->winId()), DefaultRootWindow(display),
                                 widget->width() / 2, widget->height() / 2, &x, &y, &child)) {
        continue;
      }
      return QPoint(x, y);
    }
    return std::nullopt;
  }

  void PointerClick(QPoint at, unsigned button, int times) { display_->Click(at.x(), at.y(), button, times); }

  QProcess tray_;
  std::optional<XTestDisplay> display_;
};

TEST_F(TrayTest, DoubleClickRestoresAndTheMenuOffersShowAndExit) {
  // Nothing asks for the icon: the shown window makes it after its first paint.
  std::optional<QPoint> centre;
  ASSERT_TRUE(WaitFor([&] { return (centre = IconCentre()).has_value(); }, 5000)) << "the tray embedded the icon";
  CTrayIcon* tray = window_->Tray();
  ASSERT_NE(tray, nullptr);
  ASSERT_TRUE(WaitFor([&] { return tray->Available(); }));
  EXPECT_EQ(tray->Icon()->toolTip(), QStringLiteral("ZORVEL GAMING QX7 WL"));

  window_->HideToTray();
  ASSERT_TRUE(WaitFor([&] { return !window_->isVisible(); }));
  EXPECT_FALSE(window_->isMinimized()) << "hidden in the tray, not minimised";
  PointerClick(*centre, 1, 2);
  EXPECT_TRUE(WaitFor([&] { return window_->isVisible(); })) << "a double click on the icon restores the window";

  // The menu: show, a separator, exit; in the language's words.
  const QList<QAction*> actions = tray->Menu()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), Entry(1));
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text(), Entry(2));
  PointerClick(*centre, 3, 1);
  ASSERT_TRUE(WaitFor([&] { return tray->Menu()->isVisible(); })) << "a right click opens the menu";
  actions[2]->trigger();
  tray->Menu()->hide();
  EXPECT_TRUE(WaitFor([&] { return window_->Result() == kIdOk; })) << "exit ends the window's run";
}

}  // namespace
}  // namespace pelrin::test
