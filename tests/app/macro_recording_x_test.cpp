// Recording in the macro manager from keys typed on the test's X server: XTest injects them, the real
// record hook hears them and the window turns them into actions. Also writes the manager's pictures when
// PELRIN_SCREENSHOT_DIR is set.
#include <chrono>
#include <optional>
#include <thread>

#include "app/macro_manager/key_hook_bridge.h"
#include "app/macro_manager/macro_manager_dialog.h"
#include "macros/library_operations.h"
#include "tests/app/window_fixture.h"
#include "ui/buttons.h"

// After Qt: Xlib defines names Qt uses.
#include "tests/app/x_display.h"

namespace pelrin::test {
namespace {

using namespace pelrin::app;
using M = CMacroManagerDlg;

class MacroRecordingXTest : public WindowFixture, public testing::WithParamInterface<float> {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    Open("wired", GetParam());
    injector_.emplace();
    ASSERT_NE(injector_->get(), nullptr);
    // A library as a user has it: a folder with a macro, and the macro the keys go to.
    const MacroItemLocation folder = pelrin::NewFolder(session_->library(), kNoLocation, u"Games").selection;
    ASSERT_TRUE(pelrin::NewMacro(session_->library(), folder, u"Reload").Succeeded());
    context_.selection = pelrin::NewMacro(session_->library(), kNoLocation, u"Typed").selection;
    manager_ = std::make_unique<M>(MacroManagerSetup{&session_->library(), &context_,
                                                     &session_->model().CurrentRecord(),
                                                     session_->folders().config / "MacroLibraryFile.mlf",
                                                     session_->model().language},
                                   window_.get());
    manager_->ShowModeless();
    ASSERT_TRUE(WaitFor([&] { return manager_->isVisible(); }));
  }
  void TearDown() override {
    if (manager_) manager_->Close();
    manager_.reset();
    injector_.reset();
    context_.selection = kNoLocation;
    WindowFixture::TearDown();
  }

  void Key(KeySym keysym, bool press) { ASSERT_TRUE(injector_->Key(keysym, press)) << "no key for " << keysym; }
  void ClickControl(unsigned id) {
    const QPoint at = manager_->GetControl(id)->rect.ToQRect().center();
    QTest::mouseMove(manager_.get(), QPoint(1, 1));
    QTest::mouseMove(manager_.get(), at);
    QTest::mouseClick(manager_.get(), Qt::LeftButton, {}, at);
  }
  const MacroKey& Macro() const { return *manager_->CurrentMacro(); }
  std::vector<MacroAction> Actions() const { return {Macro().actions.begin(), Macro().actions.begin() + Macro().actionCount}; }
  void Save(const QImage& image, const char* name) {
    const QByteArray folder = qgetenv("PELRIN_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    image.save(QString::fromUtf8(folder) + QStringLiteral("/%1-%2.png").arg(QLatin1String(name)).arg(GetParam(), 0, 'f', 1));
  }

  std::optional<XTestDisplay> injector_;
  std::unique_ptr<M> manager_;
};

TEST_P(MacroRecordingXTest, KeysTypedOnTheDisplayAreRecorded) {
  ClickControl(M::kPauseCheck);
  ClickControl(M::kRecordButton);
  ASSERT_TRUE(manager_->Recording());
  ASSERT_FALSE(manager_->Hook().LimitedToWindow()) << "the X server offers its record extension";
  // A press and a release, with the pause between them.
  Key(XK_a, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  Key(XK_a, false);
  ASSERT_TRUE(WaitFor([&] { return Macro().actionCount >= 3; }, 5000)) << Macro().actionCount << " actions";
  QTest::qWait(50);
  std::vector<MacroAction> actions = Actions();
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0], MakePress(0x41));
  EXPECT_EQ(ActionCode(actions[1]), 3) << "a pause between press and release";
  EXPECT_GE(PauseMilliseconds(actions[1]), 30u);
  EXPECT_LE(PauseMilliseconds(actions[1]), 4095u);
  EXPECT_EQ(actions[2], MakeRelease(0x41));
  EXPECT_EQ(Macro().commandCount, 2);
  ClickControl(M::kRecordButton);
  // The whole window as the screen shows it, the count field included.
  const QImage picture = manager_->grab().toImage();
  EXPECT_EQ(picture.size(), QSize(static_cast<int>(528 * GetParam()), static_cast<int>(365 * GetParam())));
  Save(picture, "macro-manager");

  // A key held down repeats its press; it is recorded once, then its release.
  ClickControl(M::kPauseCheck);
  ClickControl(M::kRecordButton);
  ASSERT_EQ(Macro().actionCount, 0u) << "a new recording starts the macro empty";
  for (int repeat = 0; repeat < 5; ++repeat) Key(XK_b, true);
  Key(XK_b, false);
  Key(XK_Shift_L, true);
  Key(XK_Shift_L, false);
  ASSERT_TRUE(WaitFor([&] { return Macro().actionCount >= 4; }, 5000)) << Macro().actionCount << " actions";
  QTest::qWait(50);
  EXPECT_EQ(Actions(), (std::vector<MacroAction>{MakePress(0x42), MakeRelease(0x42), MakePress(0xA0), MakeRelease(0xA0)}));
  ClickControl(M::kRecordButton);
  EXPECT_FALSE(manager_->Hook().Running());
  // Nothing typed after the recording ended reaches the macro.
  Key(XK_c, true);
  Key(XK_c, false);
  QTest::qWait(100);
  EXPECT_EQ(Macro().actionCount, 4u);
}

INSTANTIATE_TEST_SUITE_P(Scales, MacroRecordingXTest, testing::Values(1.0F, 2.0F),
                         [](const testing::TestParamInfo<float>& param) {
                           return std::string("scale_") + std::to_string(static_cast<int>(param.param * 10));
                         });

}  // namespace
}  // namespace pelrin::test
