// The program's own texts: every one in both languages, and how their placeholders are filled.
#include <gtest/gtest.h>

#include <string>

#include "app/own_texts.h"

namespace pelrin::app {
namespace {

TEST(OwnTexts, EveryTextInEnglishAndChinese) {
  struct Case {
    OwnText text;
    std::u16string english;
    std::u16string chinese;
  };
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.text));
    EXPECT_EQ(OwnTextPattern(c.text, false), c.english);
    EXPECT_EQ(OwnTextPattern(c.text, true), c.chinese);
  }
}

TEST(OwnTexts, FillsEachPlaceholderOnceAndLeavesTheRest) {
  EXPECT_EQ(OwnTextFilled(OwnText::kManagerMouseFit, false, {u"125", u"130"}), u"Mouse plays 125 of 130 events");
  EXPECT_EQ(OwnTextFilled(OwnText::kManagerMouseFit, true, {u"125", u"130"}), u"鼠标只播放前 125/130 个事件");
  // A placeholder in an argument (a file named so) is not filled again.
  EXPECT_EQ(OwnTextFilled(OwnText::kManagerNotWritten, false, {u"/tmp/%2 100%.mkf"}), u"/tmp/%2 100%.mkf could not be written.");
  // A placeholder without its argument stays as written; a text without placeholders ignores arguments.
  EXPECT_EQ(OwnTextFilled(OwnText::kManagerMouseFit, false, {u"125"}), u"Mouse plays 125 of %2 events");
  EXPECT_EQ(OwnTextFilled(OwnText::kManagerInsert, false, {u"x"}), u"Insert");
}

}  // namespace
}  // namespace pelrin::app
