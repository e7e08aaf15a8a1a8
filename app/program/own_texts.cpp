// The program's own texts.
#include "app/program/own_texts.h"

#include <cerrno>

#include "settings/text.h"

namespace pelrin::app {

// Returns the fixed pattern for each OwnText, in Chinese when `chinese` is set and in English
// otherwise; its %n placeholders are left unfilled for OwnTextFilled.
std::u16string_view OwnTextPattern(OwnText text, bool chinese) {
  switch (text) {
    case OwnText::kWindowOnlyKeys:
      return chinese ? u"仅能捕获在此窗口中按下的按键。" : u"Only keys typed into this window are seen.";
    case OwnText::kMacroTooLong:
      return chinese ? u"该宏有 %1 个按键事件，鼠标最多只能保存 %2 个：后面的 %3 个事件不会被执行。"
                     : u"This macro holds %1 key events, but the mouse can hold only %2: the last %3 will not be played.";
    case OwnText::kManagerInsert:
      return chinese ? u"插入" : u"Insert";
    case OwnText::kManagerMouseFit:
      return chinese ? u"鼠标只播放前 %1/%2 个事件" : u"Mouse plays %1 of %2 events";
    case OwnText::kManagerHookLimited:
      return chinese ? u"仅录制本窗口的按键" : u"Hears only this window";
    case OwnText::kManagerNotWritten:
      return chinese ? u"无法写入 %1" : u"%1 could not be written.";
    case OwnText::kManagerNothingImported:
      return chinese ? u"%1 中没有可导入的内容" : u"Nothing could be imported from %1.";
    case OwnText::kManagerSaveDamaged:
      return chinese ? u"宏库文件已损坏，只能读出其中 %1 个宏。保存将替换该文件，损坏的文件保留为“%2”。"
                       u"取消则不改动该文件，您的修改只保留到程序关闭。"
                     : u"The macro library file is damaged: %1 macro(s) could be read from it. Saving replaces the "
                       u"file, and the damaged one is kept as \"%2\". Cancel leaves the file as it is and keeps your "
                       u"changes only until pelrin closes.";
    case OwnText::kMouseMissedFrames:
      return chinese ? u"鼠标未能接收 %2 项设置中的 %1 项。鼠标恢复接收后将自动重新发送。"
                     : u"The mouse did not take %1 of %2 settings sent to it. They are sent again as soon as it "
                       u"takes them.";
    case OwnText::kSaveLockOtherUser:
      return chinese ? u"这台电脑上的另一个用户锁定了 pelrin 的设置，因此无法保存。\n%1"
                     : u"Another user of this computer keeps pelrin's settings locked, so nothing could be saved.\n%1";
    case OwnText::kSaveLockBusy:
      return chinese ? u"另一个 pelrin 程序锁定了设置，因此无法保存。\n%1"
                     : u"Another pelrin program keeps the settings locked, so nothing could be saved.\n%1";
    case OwnText::kMouseNotPermitted:
      return chinese ? u"鼠标已连接，但您没有打开它的权限（%1）。请安装 pelrin 的 udev 规则 70-pelrin.rules（见 "
                       u"README），然后重新插入鼠标。"
                     : u"The mouse is connected, but you may not open it (%1). Install pelrin's udev rule "
                       u"70-pelrin.rules (see the README) and replug the mouse.";
  }
  // Reached only by a value outside the listed enumerators, such as one cast from an integer; the
  // empty pattern then fills to an empty string.
  return {};
}

// Joins the paths whose open failed with EACCES or EPERM, separated by ", ", into the notice's %1.
// Other errors are skipped, so a list holding only, say, ENOENT gives an empty string.
std::u16string NotPermittedText(const std::vector<std::pair<std::string, int>>& failedOpens, bool chinese) {
  std::u16string nodes;
  for (const auto& [path, error] : failedOpens) {
    // Example: failures (a, EACCES), (b, ENOENT), (c, EPERM) leave nodes as "a, c".
    if (error != EACCES && error != EPERM) continue;
    if (!nodes.empty()) nodes += u", ";
    nodes += FromUtf8(path);
  }
  if (nodes.empty()) return {};
  return OwnTextFilled(OwnText::kMouseNotPermitted, chinese, {nodes});
}

// Both lock texts carry the whole reason after a line break as their %1; any other failure kind is
// shown as the reason alone.
std::u16string SaveFailureText(const Status& failure, bool chinese) {
  const std::u16string reason = FromUtf8(failure.Message());
  if (failure.kind == FailureKind::kOtherUser) return OwnTextFilled(OwnText::kSaveLockOtherUser, chinese, {reason});
  if (failure.kind == FailureKind::kBusy) return OwnTextFilled(OwnText::kSaveLockBusy, chinese, {reason});
  return reason;
}

// Copies the pattern one character at a time, replacing each recognised placeholder with its
// argument as it goes.
std::u16string OwnTextFilled(OwnText text, bool chinese, const std::vector<std::u16string>& arguments) {
  const std::u16string_view pattern = OwnTextPattern(text, chinese);
  std::u16string filled;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Only one digit is read, so "%12" is argument 1 followed by "2". Argument text is appended
    // and never scanned again, so a "%2" inside an argument stays as written.
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
      const auto index = static_cast<std::size_t>(pattern[i + 1] - u'1');
      // A placeholder without an argument, such as %3 given two arguments, is copied literally. So
      // is a % not followed by 1 to 9.
      if (index < arguments.size()) {
        filled += arguments[index];
        ++i;
        continue;
      }
    }
    filled += pattern[i];
  }
  return filled;
}

}  // namespace pelrin::app
