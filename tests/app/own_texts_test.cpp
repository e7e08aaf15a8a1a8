// The program's own texts: every one in both languages, and how their placeholders are filled.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "app/program/own_texts.h"

namespace pelrin::app {
namespace {

// Each row pairs an OwnText with its exact English and Chinese pattern, placeholders still
// unfilled, so any changed word, space or punctuation mark in either language fails that row.
TEST(OwnTexts, EveryTextInEnglishAndChinese) {
  struct Case {
    OwnText text;
    std::u16string english;
    std::u16string chinese;
  };
  // The Chinese kMouseMissedFrames names %2 before %1, so placeholders must be filled by their
  // number, not by the order they appear in the text.
  const Case cases[] = {
      {OwnText::kWindowOnlyKeys, u"Only keys typed into this window are seen.", u"仅能捕获在此窗口中按下的按键。"},
      {OwnText::kMacroTooLong,
       u"This macro holds %1 key events, but the mouse can hold only %2: the last %3 will not be played.",
       u"该宏有 %1 个按键事件，鼠标最多只能保存 %2 个：后面的 %3 个事件不会被执行。"},
      {OwnText::kManagerInsert, u"Insert", u"插入"},
      {OwnText::kMouseMissedFrames,
       u"The mouse did not take %1 of %2 settings sent to it. They are sent again as soon as it takes them.",
       u"鼠标未能接收 %2 项设置中的 %1 项。鼠标恢复接收后将自动重新发送。"},
      {OwnText::kManagerMouseFit, u"Mouse plays %1 of %2 events", u"鼠标只播放前 %1/%2 个事件"},
      {OwnText::kManagerHookLimited, u"Hears only this window", u"仅录制本窗口的按键"},
      {OwnText::kManagerNotWritten, u"%1 could not be written.", u"无法写入 %1"},
      {OwnText::kManagerNothingImported, u"Nothing could be imported from %1.", u"%1 中没有可导入的内容"},
      {OwnText::kManagerSaveDamaged,
       u"The macro library file is damaged: %1 macro(s) could be read from it. Saving replaces the file, and the "
       u"damaged one is kept as \"%2\". Cancel leaves the file as it is and keeps your changes only until pelrin "
       u"closes.",
       u"宏库文件已损坏，只能读出其中 %1 个宏。保存将替换该文件，损坏的文件保留为“%2”。取消则不改动该文件，"
       u"您的修改只保留到程序关闭。"},
      {OwnText::kSaveLockOtherUser,
       u"Another user of this computer keeps pelrin's settings locked, so nothing could be saved.\n%1",
       u"这台电脑上的另一个用户锁定了 pelrin 的设置，因此无法保存。\n%1"},
      {OwnText::kSaveLockBusy, u"Another pelrin program keeps the settings locked, so nothing could be saved.\n%1",
       u"另一个 pelrin 程序锁定了设置，因此无法保存。\n%1"},
      {OwnText::kMouseNotPermitted,
       u"The mouse is connected, but you may not open it (%1). Install pelrin's udev rule 70-pelrin.rules (see the "
       u"README) and replug the mouse.",
       u"鼠标已连接，但您没有打开它的权限（%1）。请安装 pelrin 的 udev 规则 70-pelrin.rules（见 README），然后重新插入"
       u"鼠标。"},
  };
  for (const Case& c : cases) {
    // The enum's integer value marks which row failed, since the long texts alone would make the
    // failing row hard to find.
    SCOPED_TRACE(static_cast<int>(c.text));
    // OwnTextPattern's second argument picks the language: false gives the English pattern, true
    // the Chinese one.
    EXPECT_EQ(OwnTextPattern(c.text, false), c.english);
    EXPECT_EQ(OwnTextPattern(c.text, true), c.chinese);
  }
}

// OwnTextFilled takes the text, the language flag and a list of arguments, and the nth argument
// replaces %n.
TEST(OwnTexts, FillsEachPlaceholderOnceAndLeavesTheRest) {
  // Worked case: "125" replaces %1 and "130" replaces %2 in "Mouse plays %1 of %2 events".
  EXPECT_EQ(OwnTextFilled(OwnText::kManagerMouseFit, false, {u"125", u"130"}), u"Mouse plays 125 of 130 events");
  // The Chinese pattern "前 %1/%2" takes the same two arguments in the same order, giving "前
  // 125/130".
  EXPECT_EQ(OwnTextFilled(OwnText::kManagerMouseFit, true, {u"125", u"130"}), u"鼠标只播放前 125/130 个事件");
  // A placeholder in an argument (a file named so) is not filled again.
  EXPECT_EQ(OwnTextFilled(OwnText::kManagerNotWritten, false, {u"/tmp/%2 100%.mkf"}), u"/tmp/%2 100%.mkf could not be written.");
  // A placeholder without its argument stays as written; a text without placeholders ignores arguments.
  EXPECT_EQ(OwnTextFilled(OwnText::kManagerMouseFit, false, {u"125"}), u"Mouse plays 125 of %2 events");
  EXPECT_EQ(OwnTextFilled(OwnText::kManagerInsert, false, {u"x"}), u"Insert");
}

// A refused save is told with its whole reason; the lock's refusals in words of their own.
TEST(OwnTexts, ASaveFailureSaysWhoKeepsTheLockAndTheWholeReason) {
  // The reason is long and holds a full path; SaveFailureText must carry it into the message
  // unchanged.
  const std::string reason = "another user, bob (uid 1001), keeps pelrin's settings locked (/home/a/.config/"
                             "KorvexData20240419A/config/pelrin.lock)";
  // For kNotWritten both languages expect only "cannot write", which the whole reason already
  // holds, so that row checks that a plain write failure still shows its reason.
  struct Case {
    FailureKind kind;
    std::u16string english;
    std::u16string chinese;
  } cases[] = {
      {FailureKind::kOtherUser, u"Another user of this computer", u"另一个用户"},
      {FailureKind::kBusy, u"Another pelrin program", u"另一个 pelrin 程序"},
      {FailureKind::kNotWritten, u"cannot write", u"cannot write"},
  };
  for (const Case& c : cases) {
    // Status::Failure takes the kind, the folder the save went to and the reason text.
    const Status failure = Status::Failure(c.kind, "/home/a/.config/KorvexData20240419A/config", reason);
    // The expected line is "cannot write <folder>: <reason>" in both languages; widening each char
    // one by one works only because the reason is plain ASCII.
    const std::u16string whole = u"cannot write /home/a/.config/KorvexData20240419A/config: " + std::u16string(reason.begin(), reason.end());
    for (bool chinese : {false, true}) {
      const std::u16string text = SaveFailureText(failure, chinese);
      // The kind's integer value names the failing case in the message.
      EXPECT_NE(text.find(chinese ? c.chinese : c.english), std::u16string::npos) << static_cast<int>(c.kind);
      EXPECT_NE(text.find(whole), std::u16string::npos) << "the whole reason";
    }
  }
}

// Only an open the system refused (no permission) turns the start-up notice into the udev rule's.
TEST(OwnTexts, TheUdevRuleIsNamedOnlyForOpensWithoutPermission) {
  // An empty list of failed opens gives an empty text, meaning no udev notice.
  EXPECT_EQ(NotPermittedText({}, false), u"");
  // ENODEV and EBUSY are not permission refusals, so these failures still give no text.
  EXPECT_EQ(NotPermittedText({{"/dev/hidraw3", ENODEV}, {"/dev/hidraw4", EBUSY}}, false), u"");
  // EACCES and EPERM both count as refusals; their paths are joined with ", " in input order into
  // %1, giving "(/dev/hidraw3, /dev/hidraw4)".
  const std::u16string text = NotPermittedText({{"/dev/hidraw3", EACCES}, {"/dev/hidraw9", ENODEV}, {"/dev/hidraw4", EPERM}}, false);
  EXPECT_NE(text.find(u"(/dev/hidraw3, /dev/hidraw4)"), std::u16string::npos);
  EXPECT_NE(text.find(u"70-pelrin.rules"), std::u16string::npos);
  // hidraw9 failed with ENODEV, so it is left out of the list.
  EXPECT_EQ(text.find(u"hidraw9"), std::u16string::npos);
  // The Chinese text names the rule file as well.
  EXPECT_NE(NotPermittedText({{"/dev/hidraw3", EACCES}}, true).find(u"70-pelrin.rules"), std::u16string::npos);
}

}  // namespace
}  // namespace pelrin::app
