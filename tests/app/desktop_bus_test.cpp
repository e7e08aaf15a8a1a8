// The window's tray icon and on-screen display over a desktop's D-Bus services, on a private session bus:
// the icon as a StatusNotifierItem seen by a watcher this test plays, and the display as a desktop
// notification sent to a notification service this test plays.
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMutex>
#include <QMutexLocker>
#include <cstdlib>
#include <filesystem>

#include "app/desktop/osd_dialog.h"
#include "app/main_window/page_logic.h"
#include "app/desktop/tray.h"
#include "settings/language.h"
#include "tests/app/session_bus.h"
#include "tests/app/window_fixture.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;

const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// A minimal StatusNotifierWatcher with a host: it takes the items that register and says a host shows them.
class Watcher {
 public:
  explicit Watcher(const QString& address)
      : service_(address, kWatcherInterface, QStringLiteral("/StatusNotifierWatcher"), Xml(),
                 [this](const QDBusMessage& call) { return Answer(call); }) {}
  bool ok() const { return service_.ok(); }
  QStringList Items() {
    QMutexLocker lock(&mutex_);
    return items_;
  }

 private:
  static QString Xml() {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
        "direction=\"in\"/></method>"
        "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
        "direction=\"in\"/></method>"
        "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "</interface>");
  }
  QVariantMap Properties() {
    QMutexLocker lock(&mutex_);
    return {{QStringLiteral("RegisteredStatusNotifierItems"), items_},
            {QStringLiteral("IsStatusNotifierHostRegistered"), true},
            {QStringLiteral("ProtocolVersion"), 0}};
  }
  QDBusMessage Answer(const QDBusMessage& call) {
    const QString member = call.member();
    if (call.interface() == kPropertiesInterface && member == QLatin1String("Get")) {
      const QVariant value = Properties().value(call.arguments().value(1).toString());
      if (!value.isValid())
        return call.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("no such property"));
      return call.createReply(QVariant::fromValue(QDBusVariant(value)));
    }
    if (call.interface() == kPropertiesInterface && member == QLatin1String("GetAll")) {
      return call.createReply(Properties());
    }
    if (member == QLatin1String("RegisterStatusNotifierItem")) {
      // The item names its bus name, or only its object path on the caller's connection.
      QString item = call.arguments().value(0).toString();
      if (item.startsWith(QLatin1Char('/'))) item = call.service();
      QMutexLocker lock(&mutex_);
      items_ << item;
      return call.createReply();
    }
    if (member == QLatin1String("RegisterStatusNotifierHost")) return call.createReply();
    return call.createErrorReply(QDBusError::UnknownMethod, member);
  }

  QMutex mutex_;
  QStringList items_;
  FakeBusService service_;
};

// A notification service that records every Notify call. While held, calls are left unanswered until
// Release, as from a service that is slow to answer.
class NotificationService {
 public:
  struct Call {
    uint replacesId;
    QString summary;
    QString body;
    int expireMs;
  };

  explicit NotificationService(const QString& address)
      : service_(address, kNotifications, QStringLiteral("/org/freedesktop/Notifications"), Xml(),
                 [this](const QDBusMessage& call) { return Answer(call); }) {}
  bool ok() const { return service_.ok(); }
  std::vector<Call> Calls() {
    QMutexLocker lock(&mutex_);
    return calls_;
  }
  void Hold() {
    QMutexLocker lock(&mutex_);
    held_ = true;
  }
  void Release() {
    QMutexLocker lock(&mutex_);
    held_ = false;
    for (const QDBusMessage& reply : waiting_) service_.connection().send(reply);
    waiting_.clear();
  }
  uint Shown() {
    QMutexLocker lock(&mutex_);
    return nextId_ - 1;
  }

 private:
  static QString Xml() {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\">"
        "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" "
        "direction=\"in\"/>"
        "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" "
        "direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
        "</interface>");
  }
  QDBusMessage Answer(const QDBusMessage& call) {
    if (call.member() == QLatin1String("GetCapabilities"))
      return call.createReply(QStringList{QStringLiteral("body")});
    if (call.member() != QLatin1String("Notify"))
      return call.createErrorReply(QDBusError::UnknownMethod, call.member());
    const QList<QVariant> args = call.arguments();
    QMutexLocker lock(&mutex_);
    const uint replaces = args.value(1).toUInt();
    calls_.push_back({replaces, args.value(3).toString(), args.value(4).toString(), args.value(7).toInt()});
    // A known notification is replaced in place; anything else is a new one.
    const uint id = replaces != 0 && replaces < nextId_ ? replaces : nextId_++;
    const QDBusMessage reply = call.createReply(QVariant::fromValue(id));
    if (!held_) return reply;
    waiting_.push_back(reply);
    return {};
  }

  QMutex mutex_;
  std::vector<Call> calls_;
  std::vector<QDBusMessage> waiting_;
  bool held_ = false;
  uint nextId_ = 1;
  FakeBusService service_;
};

// The bus of this test program, with both services on it. The window's Qt takes the session bus from the
// environment the first time it needs it, so the bus is there before the application.
struct DesktopBus {
  PrivateSessionBus bus;
  std::unique_ptr<Watcher> watcher;
  std::unique_ptr<NotificationService> notifications;
  QDBusConnection probe{QString()};
};

DesktopBus* desktopBus = nullptr;

DesktopBus& Desktop() {
  if (desktopBus == nullptr) {
    desktopBus = new DesktopBus;
    if (desktopBus->bus.error().empty()) {
      setenv("DBUS_SESSION_BUS_ADDRESS", desktopBus->bus.address().toUtf8().constData(), 1);
      WindowApp();
      desktopBus->watcher = std::make_unique<Watcher>(desktopBus->bus.address());
      desktopBus->notifications = std::make_unique<NotificationService>(desktopBus->bus.address());
      desktopBus->probe = QDBusConnection::connectToBus(desktopBus->bus.address(), QStringLiteral("probe"));
    }
  }
  return *desktopBus;
}

// The services and the bus end with the test program.
class DesktopBusEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (desktopBus == nullptr) return;
    QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
    delete desktopBus;
    desktopBus = nullptr;
  }
};
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopBusEnvironment);

class DesktopBusTest : public WindowFixture {
 protected:
  void SetUp() override {
    DesktopBus& desktop = Desktop();
    ASSERT_EQ(desktop.bus.error(), "");
    ASSERT_TRUE(desktop.watcher->ok());
    ASSERT_TRUE(desktop.notifications->ok());
    ASSERT_TRUE(desktop.probe.isConnected());
    // Qt shows tray icons through the D-Bus only under a desktop platform theme, which the X platform has.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    Open("wired");
  }

  // Calls a method and runs the event loop until the answer came (the window answers on this thread).
  QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                    const QString& method, const QList<QVariant>& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall pending = Desktop().probe.asyncCall(message, 5000);
    EXPECT_TRUE(WaitFor([&] { return pending.isFinished(); }, 6000))
        << method.toStdString() << " was answered";
    const QDBusMessage reply = pending.reply();
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << method.toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
  }
  QVariant ItemProperty(const QString& item, const QString& name) {
    const QDBusMessage reply = Call(item, QStringLiteral("/StatusNotifierItem"), kPropertiesInterface,
                                    QStringLiteral("Get"), {kItemInterface, name});
    return reply.arguments().isEmpty() ? QVariant()
                                       : reply.arguments().first().value<QDBusVariant>().variant();
  }
};

// ---- the tray icon as a StatusNotifierItem ----

struct MenuNode {
  int id = 0;
  QVariantMap properties;
  std::vector<MenuNode> children;
};

MenuNode ReadMenuNode(const QDBusArgument& argument) {
  MenuNode node;
  argument.beginStructure();
  argument >> node.id >> node.properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    node.children.push_back(ReadMenuNode(child.variant().value<QDBusArgument>()));
  }
  argument.endArray();
  argument.endStructure();
  return node;
}

// The tooltip's (icon name, icon pixmaps, title, text).
std::pair<QString, QString> ReadToolTip(const QDBusArgument& argument) {
  QString iconName, title, text;
  argument.beginStructure();
  argument >> iconName;
  argument.beginArray();
  while (!argument.atEnd()) {
    int width = 0, height = 0;
    QByteArray pixels;
    argument.beginStructure();
    argument >> width >> height >> pixels;
    argument.endStructure();
  }
  argument.endArray();
  argument >> title >> text;
  argument.endStructure();
  return {title, text};
}

TEST_F(DesktopBusTest, TheTrayIconIsAStatusNotifierItemWithItsTooltipMenuAndActivation) {
  Watcher& watcher = *Desktop().watcher;
  ASSERT_TRUE(WaitFor([&] { return !watcher.Items().isEmpty(); }, 5000))
      << "the icon registered with the watcher";
  ASSERT_EQ(watcher.Items().size(), 1);
  const QString item = watcher.Items().first();
  ASSERT_TRUE(window_->Tray()->Available());

  const auto [title, text] =
      ReadToolTip(ItemProperty(item, QStringLiteral("ToolTip")).value<QDBusArgument>());
  EXPECT_EQ(title, QStringLiteral("ZORVEL GAMING QX7 WL")) << "text: " << text.toStdString();

  // The menu over com.canonical.dbusmenu: the two commands with a separator between them.
  const QString menuPath = ItemProperty(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
  ASSERT_FALSE(menuPath.isEmpty());
  auto layout = [&] {
    const QDBusMessage reply = Call(item, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                    QStringLiteral("GetLayout"), {0, -1, QStringList()});
    return reply.arguments().size() == 2 ? ReadMenuNode(reply.arguments()[1].value<QDBusArgument>())
                                         : MenuNode{};
  };
  MenuNode root = layout();
  // Qt fills its menu on the host's first look at it.
  if (root.children.empty()) root = layout();
  ASSERT_EQ(root.children.size(), 3u);
  const MenuNode& show = root.children[0];
  const MenuNode& exit = root.children[2];
  EXPECT_EQ(show.properties.value(QStringLiteral("label")).toString(),
            Entry(1));
  EXPECT_EQ(root.children[1].properties.value(QStringLiteral("type")).toString(),
            QStringLiteral("separator"));
  EXPECT_EQ(exit.properties.value(QStringLiteral("label")).toString(),
            Entry(2));
  auto click = [&](const MenuNode& entry) {
    Call(item, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
         {entry.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
  };

  // The first command, and the host's activation, bring the hidden window back.
  window_->HideToTray();
  ASSERT_TRUE(WaitFor([&] { return !window_->isVisible(); }));
  EXPECT_FALSE(window_->isMinimized()) << "hidden in the tray, not minimised";
  click(show);
  EXPECT_TRUE(WaitFor([&] { return window_->isVisible(); }))
      << "the menu's first command restores the window";

  window_->HideToTray();
  ASSERT_TRUE(WaitFor([&] { return !window_->isVisible(); }));
  Call(item, QStringLiteral("/StatusNotifierItem"), kItemInterface, QStringLiteral("Activate"), {0, 0});
  EXPECT_TRUE(WaitFor([&] { return window_->isVisible(); })) << "activating the item restores the window";

  // The second ends the window's run.
  click(exit);
  EXPECT_TRUE(WaitFor([&] { return window_->Result() == kIdOk; })) << "exit ends the window's run";
}

// ---- a failed save while the window is in the tray ----

TEST_F(DesktopBusTest, ASaveThatFailsInTheTrayIsANotificationAndIsTriedAgainUntilItGoesThrough) {
  NotificationService& service = *Desktop().notifications;
  window_->HideToTray();
  ASSERT_TRUE(WaitFor([&] { return !window_->isVisible(); }));
  // A folder where the current profile's file belongs: the save cannot write it.
  const std::filesystem::path slot = session_->model().appSettings.SlotPath(session_->model().CurrentProfileSlot());
  std::filesystem::remove(slot);
  std::filesystem::create_directory(slot);
  const std::size_t before = service.Calls().size();
  window_->OnSave();
  ASSERT_TRUE(WaitFor([&] { return service.Calls().size() == before + 1; })) << "the desktop was told";
  const NotificationService::Call call = service.Calls().back();
  EXPECT_EQ(call.summary, Entry(150));
  EXPECT_TRUE(call.body.contains(QString::fromStdString(slot.filename().string()))) << call.body.toStdString();
  EXPECT_TRUE(window_->SavePending());
  EXPECT_GT(window_->SaveRetryDelayMs(), 0);

  // Once the file can be written again, the next try writes it, without a word more.
  std::filesystem::remove(slot);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::is_regular_file(slot); }, 5000)) << "tried again";
  EXPECT_TRUE(WaitFor([&] { return !window_->SavePending() && window_->SaveRetryDelayMs() == 0; }));
  EXPECT_EQ(service.Calls().size(), before + 1);
}

// ---- the on-screen display as a notification ----

class OsdNotificationTest : public DesktopBusTest {
 protected:
  // Presses the simulated mouse's DPI button and waits until the window took the change over.
  void PressDpi() {
    const int before = session_->model().CurrentRecord().CurrentDPILevelValue;
    ASSERT_TRUE(session_->simulated()->PressDpiButton());
    ASSERT_TRUE(WaitFor([&] { return session_->model().CurrentRecord().CurrentDPILevelValue != before; }));
  }
  // What the display shows now, as the notification's summary and body.
  std::pair<QString, QString> Expected() {
    const ProfileRecord& record = session_->model().CurrentRecord();
    const int stage = AbsoluteActiveStage(record.DPIOffOnFlagValue, window_->ActiveCount());
    static const char* const rates[] = {"125Hz", "250Hz", "500Hz", "1000Hz"};
    const QString rate = QString::fromLatin1(rates[std::min<int>(record.PollingRateValue[0], 3)]);
    return {QStringLiteral("DPI-%1").arg(stage + 1),
            QStringLiteral("%1\n%2").arg(session_->table().DpiAt(record.XYSetting[stage])).arg(rate)};
  }
};

TEST_F(OsdNotificationTest, ThreeDpiChangesReplaceOneNotificationEvenBeforeTheServiceAnswers) {
  NotificationService& service = *Desktop().notifications;
  window_->ShowDpiAsNotification(true);
  const std::size_t before = service.Calls().size();
  const uint shownBefore = service.Shown();

  // Changes a second apart at most: each replaces the notification the first one opened.
  std::vector<std::pair<QString, QString>> expected;
  for (int press = 0; press < 3; ++press) {
    PressDpi();
    expected.push_back(Expected());
    ASSERT_TRUE(WaitFor([&] { return service.Calls().size() == before + expected.size(); }))
        << "press " << press;
    Spin(250);
  }
  std::vector<NotificationService::Call> calls = service.Calls();
  EXPECT_EQ(service.Shown(), shownBefore + 1) << "one notification";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const NotificationService::Call& call = calls[before + i];
    EXPECT_EQ(call.summary, expected[i].first) << i;
    EXPECT_EQ(call.body, expected[i].second) << i;
    EXPECT_EQ(call.replacesId, i == 0 ? 0u : shownBefore + 1) << i;
    EXPECT_EQ(call.expireMs, COsdNotifier::kExpireMs);
  }
  EXPECT_EQ(window_->OnScreenDisplay(), nullptr) << "no window where it cannot be placed";

  // A service slow to answer: changes made meanwhile wait, and only the newest goes, replacing the first.
  const std::size_t held = service.Calls().size();
  const uint shownHeld = service.Shown();
  service.Hold();
  for (int press = 0; press < 3; ++press) PressDpi();
  const std::pair<QString, QString> newest = Expected();
  ASSERT_TRUE(WaitFor([&] { return service.Calls().size() == held + 1; }));
  Spin(100);
  EXPECT_EQ(service.Calls().size(), held + 1) << "nothing more is sent before the answer";
  service.Release();
  ASSERT_TRUE(WaitFor([&] { return service.Calls().size() == held + 2; }));
  Spin(100);
  calls = service.Calls();
  ASSERT_EQ(calls.size(), held + 2);
  EXPECT_EQ(calls[held + 1].replacesId, calls[held].replacesId == 0 ? shownHeld + 1 : calls[held].replacesId);
  EXPECT_EQ(calls[held + 1].summary, newest.first);
  EXPECT_EQ(calls[held + 1].body, newest.second);
  EXPECT_EQ(service.Shown(), shownHeld + (calls[held].replacesId == 0 ? 1u : 0u)) << "still one notification";
}

}  // namespace
}  // namespace pelrin::test
