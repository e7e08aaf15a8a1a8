// What the window tells the user when the system keeps it out: a mouse node it may not open, and a
// config folder whose lock another user (or another pelrin program) keeps.
#include <sys/stat.h>

#include <filesystem>

#include "settings/config_lock.h"
#include "tests/app/window_fixture.h"
#include "tests/fuse/node_server.h"
#include "tests/support/other_user.h"
#include "ui/attention_dlg.h"

namespace pelrin::test {
namespace {

namespace fs = std::filesystem;

// The attention box the window shows, once it is there.
CAttentionDlg* ShownBox(int ms) {
  CAttentionDlg* shown = nullptr;
  WaitFor([&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* box = dynamic_cast<CAttentionDlg*>(top);
      if (box != nullptr && box->isVisible()) shown = box;
    }
    return shown != nullptr;
  }, ms);
  return shown;
}

class UnopenableMouseWindowTest : public WindowFixture {
 protected:
  void SetUp() override {}
  void TearDown() override {
    WindowFixture::TearDown();
    server_.reset();
    unsetenv("PELRIN_HIDRAW_DIR");
  }
  QTemporaryDir served_;
  std::optional<testing::NodeServer> server_;
};

// The mouse is plugged in but its node may not be opened for writing (no udev rule): the start-up notice
// says how to allow it, as `pelrinctl list` does, rather than that no mouse was found.
TEST_F(UnopenableMouseWindowTest, ANodeTheUserMayNotOpenGetsTheUdevRuleInsteadOfNoMouse) {
  if (const std::string why = testing::NodeServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  server_.emplace(fs::path(served_.path().toStdString()));
  ASSERT_TRUE(server_->error().empty()) << server_->error();
  ASSERT_EQ(server_->Command("refuse wired on"), "ok");
  const auto wired = server_->Plug("wired");
  ASSERT_FALSE(wired.empty());
  setenv("PELRIN_HIDRAW_DIR", server_->Nodes().c_str(), 1);
  Open("");
  ASSERT_TRUE(WaitFor([&] { return window_->StartupNotice() != nullptr; }, 10000));
  const auto* notice = dynamic_cast<CAttentionDlg*>(window_->StartupNotice());
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(notice->message, Entry(155)) << "not \"no mouse found\"";
  EXPECT_TRUE(notice->message.contains(QStringLiteral("udev")) && notice->message.contains(QStringLiteral("70-pelrin.rules")))
      << notice->message.toStdString();
  EXPECT_TRUE(notice->message.contains(QString::fromStdString(wired[0]))) << notice->message.toStdString();
  window_->StartupNotice()->EndDialog(kIdOk);
}

class LockedConfigWindowTest : public WindowFixture {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (holder_ > 0) testing::EndChild(holder_);
    WindowFixture::TearDown();
  }
  pid_t holder_ = -1;
};

// Another user (or, where no second user can be made, another pelrin program) keeps the config folder
// locked while the window starts: the box that reports the saves the start could not make names that,
// and shows the whole reason, the lock file's full path included.
TEST_F(LockedConfigWindowTest, ASaveRefusedByTheLockSaysWhoKeepsItAndTheWholeReason) {
  ASSERT_TRUE(config_.isValid());
  const fs::path root(config_.path().toStdString());
  const fs::path config = root / "KorvexData20240419A" / "config";
  fs::create_directories(config);
  // As an older version left it: folders and lock file open to everyone.
  for (const fs::path& each : {root, config.parent_path(), config}) ::chmod(each.c_str(), 0755);
  const fs::path lockFile = config / kConfigLockFileName;
  {
    const ConfigLock made(config);
    ASSERT_TRUE(made) << made.status().error;
  }
  ASSERT_EQ(::chmod(lockFile.c_str(), 0644), 0);
  std::string why;  // without root, the lock is kept by a process of the same user
  const std::optional<testing::TestUser> other = testing::TestUser::Make(why);
  holder_ = testing::HoldLockInChild(lockFile, other ? &*other : nullptr);
  ASSERT_GT(holder_, 0);

  Open("wired");
  CAttentionDlg* box = ShownBox(30000);
  ASSERT_NE(box, nullptr) << "no box reported the refused saves";
  const std::string message = box->message.toStdString();
  if (other) {
    EXPECT_TRUE(box->message.contains(QStringLiteral("Another user of this computer")) ||
                box->message.contains(QStringLiteral("另一个用户")))
        << message;
    EXPECT_NE(message.find(other->name()), std::string::npos) << message;
  } else {
    EXPECT_TRUE(box->message.contains(QStringLiteral("Another pelrin program")) ||
                box->message.contains(QStringLiteral("另一个 pelrin 程序")))
        << message;
  }
  EXPECT_NE(message.find(lockFile.string()), std::string::npos) << message;
  EXPECT_GT(box->extraHeight(), 0) << "a reason this long does not fit the usual box";
  // Nothing of the message is below the button: the button moved down with the extra lines.
  const Rect ok = box->GetControl(CAttentionDlg::kOkButtonId)->rect;
  EXPECT_LE(ok.bottom, box->height());
  box->EndDialog(kIdOk);
  testing::EndChild(holder_);
  holder_ = -1;
}

}  // namespace
}  // namespace pelrin::test
