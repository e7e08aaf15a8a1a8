// Two programs' contexts side by side in one process: each window takes its size, its controls' rectangles
// and fonts, its skins, its missing list and its captions from its own context and language table, and
// nothing of one reaches the other.
#include <QFontMetrics>

#include "settings/language.h"
#include "tests/ui/ui_test_support.h"
#include "ui/attention_dlg.h"
#include "ui/control_table.h"
#include "ui/value_controls.h"

namespace pelrin::test {
namespace {

constexpr int kTitleEntry = 150;
constexpr int kOkEntry = 4;

// One program: its context at `scale`, its own skin folder, and its language table with the font the
// language's name chooses.
struct Program {
  Program(float scale, const std::u16string& languageName, const std::u16string& title, const std::u16string& ok)
      : skins(ui) {
    ui.SetScale(scale);
    language.Set(0, languageName);
    language.Set(kTitleEntry, title);
    language.Set(kOkEntry, ok);
    ui.font = ChooseUiFont(language.Entry(0), ui.scale);
  }
  QString Text(int entry) const { return QString::fromStdU16String(language.Entry(entry)); }

  UiContext ui;
  SkinFolder skins;
  LanguageTable language;
};

QString FaceOf(const QFont& font) { return font.families().isEmpty() ? font.family() : font.families().front(); }
// What a static text shows.
QString Shown(const CControlBase* control) {
  const auto* text = dynamic_cast<const CStaticText*>(control);
  return text != nullptr ? text->displayText : QString();
}

class UiContextTest : public QtFixture {
 protected:
  // English at scale 1 with the OK button's skins; Chinese at scale 2 with an empty skin folder.
  Program english{1.0F, u"English", u"Attention", u"OK"};
  Program chinese{2.0F, u"中文", u"注意", u"确定"};
};

TEST_F(UiContextTest, TwoAttentionBoxesKeepTheirOwnSizeButtonFontCaptionAndMissingSkins) {
  english.skins.Add(QStringLiteral("button2_nr.png"), 69, 20, Qt::darkGray);
  english.skins.Add(QStringLiteral("button2_ov.png"), 69, 20, Qt::gray);
  CAttentionDlg first(english.ui, english.Text(kTitleEntry), QStringLiteral("m"));
  first.okText = english.Text(kOkEntry);
  first.ShowModeless();
  CAttentionDlg second(chinese.ui, chinese.Text(kTitleEntry), QStringLiteral("m"));
  second.okText = chinese.Text(kOkEntry);
  second.ShowModeless();

  // The attention box is 319 x 102 design pixels with its OK button at (125, 72)-(194, 92).
  EXPECT_EQ(first.size(), QSize(319, 102));
  EXPECT_EQ(second.size(), QSize(638, 204));
  EXPECT_EQ(first.RenderToImage().size(), QSize(319, 102));
  EXPECT_EQ(second.RenderToImage().size(), QSize(638, 204));
  CControlBase* firstOk = first.GetControl(CAttentionDlg::kOkButtonId);
  CControlBase* secondOk = second.GetControl(CAttentionDlg::kOkButtonId);
  ASSERT_NE(firstOk, nullptr);
  ASSERT_NE(secondOk, nullptr);
  EXPECT_EQ(firstOk->rect, (Rect{125, 72, 194, 92}));
  EXPECT_EQ(secondOk->rect, (Rect{250, 144, 388, 184}));
  EXPECT_EQ(firstOk->text, QStringLiteral("OK"));
  EXPECT_EQ(secondOk->text, QStringLiteral("确定"));
  EXPECT_EQ(first.title, QStringLiteral("Attention"));
  EXPECT_EQ(second.title, QStringLiteral("注意"));

  // English takes Tahoma 16 pixels high, Chinese SongTi 12 times 2; the caption takes the face too.
  EXPECT_EQ(FaceOf(firstOk->font), QStringLiteral("Tahoma"));
  EXPECT_EQ(FaceOf(secondOk->font), QStringView(u"宋体").toString());
  EXPECT_EQ(FaceOf(first.captionFont), QStringLiteral("Tahoma"));
  EXPECT_EQ(FaceOf(second.captionFont), QStringView(u"宋体").toString());
  const int firstLine = QFontMetrics(firstOk->font).height();
  const int secondLine = QFontMetrics(secondOk->font).height();
  EXPECT_LE(firstLine, 16);
  EXPECT_LE(secondLine, 24);
  EXPECT_GT(secondLine, firstLine);

  // Each context lists only what its own windows could not find in its own folder.
  EXPECT_FALSE(english.ui.missingSkinFiles.contains(QStringLiteral("skins/button2_nr.png")));
  EXPECT_TRUE(chinese.ui.missingSkinFiles.contains(QStringLiteral("skins/button2_nr.png")));
  EXPECT_EQ(english.ui.scale, 1.0F);
  EXPECT_EQ(english.ui.font.height, 16);
}

TEST_F(UiContextTest, OneTableOfRowsBuildsEachHostsControlsAtItsScaleInItsLanguage) {
  TestHost one(english.ui);
  TestHost two(chinese.ui);
  const ControlRow rows[] = {{.id = 1, .kind = ControlKind::kStaticText, .rect = {12, 6, 300, 26}, .lang = kTitleEntry},
                             {.id = 2, .kind = ControlKind::kStaticText, .rect = {125, 72, 194, 92}, .lang = kOkEntry}};
  ControlContext englishTexts;
  englishTexts.languageText = [this](int entry) { return english.Text(entry); };
  ControlContext chineseTexts;
  chineseTexts.languageText = [this](int entry) { return chinese.Text(entry); };
  // Built in turns, so that a value one build left behind would show in the other.
  const std::vector<CControlBase*> built1 = BuildControls(one, rows, englishTexts);
  const std::vector<CControlBase*> built2 = BuildControls(two, rows, chineseTexts);
  const std::vector<CControlBase*> again1 = BuildControls(one, rows, englishTexts);
  ASSERT_EQ(built1.size(), 2U);
  ASSERT_EQ(built2.size(), 2U);
  ASSERT_EQ(again1.size(), 2U);

  EXPECT_EQ(built1[0]->rect, (Rect{12, 6, 300, 26}));
  EXPECT_EQ(built2[0]->rect, (Rect{24, 12, 600, 52}));
  EXPECT_EQ(again1[1]->rect, (Rect{125, 72, 194, 92}));
  EXPECT_EQ(Shown(built1[0]), QStringLiteral("Attention"));
  EXPECT_EQ(Shown(built2[0]), QStringLiteral("注意"));
  EXPECT_EQ(Shown(built2[1]), QStringLiteral("确定"));
  EXPECT_EQ(Shown(again1[1]), QStringLiteral("OK"));
  EXPECT_EQ(FaceOf(built1[0]->font), QStringLiteral("Tahoma"));
  EXPECT_EQ(FaceOf(built2[0]->font), QStringView(u"宋体").toString());
  EXPECT_EQ(FaceOf(again1[0]->font), QStringLiteral("Tahoma"));
  EXPECT_GT(QFontMetrics(built2[0]->font).height(), QFontMetrics(again1[0]->font).height());
}

}  // namespace
}  // namespace pelrin::test
