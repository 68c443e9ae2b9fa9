// Qt's own dialogs speak Chinese: the file dialog's and a message box's buttons, read back from
// the real widgets, and the file dialog opens in the documents folder, not the working folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <filesystem>

#include "desktop/gui/app/translations.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/gui/platform/prompts.hpp"

namespace gui {
namespace {

// A locale is kept only if a territory follows "zh_": zh_TW stays zh_TW, while a bare "zh_" falls
// back to zh_CN like en_US, C and the empty name. A test of the prefix alone would fail that last
// case.
TEST(QtTranslation, AChineseSystemKeepsItsOwnAndAnyOtherIsSimplifiedChinese) {
  const std::pair<const char*, const char*> cases[] = {{"zh_CN", "zh_CN"}, {"zh_TW", "zh_TW"},
                                                       {"en_US", "zh_CN"}, {"C", "zh_CN"},
                                                       {"", "zh_CN"},      {"zh_", "zh_CN"}};
  for (const auto& [system, used] : cases) EXPECT_EQ(qt_translation_locale(system), used) << system;
}

// The search goes through all descendants of the dialog, so nested button boxes count too; a
// dialog without one gives an empty list.
std::vector<std::string> button_texts(QWidget* dialog) {
  std::vector<std::string> texts;
  for (auto* box : dialog->findChildren<QDialogButtonBox*>())
    for (auto* button : box->buttons()) texts.push_back(button->text().toStdString());
  return texts;
}

bool has(const std::vector<std::string>& texts, const std::string& text) {
  return std::ranges::find(texts, text) != texts.end();
}

TEST(ChineseDialogs, TheFileDialogOpensInDocumentsWithChineseButtons) {
  App app;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  ASSERT_FALSE(documents.isEmpty());
  // canonicalPath() is empty for a folder that does not exist, so the comparison below means
  // something only once this one is there.
  std::filesystem::create_directories(documents.toStdString());
  PathPromptOptions options;
  options.title = "选择要上传的文件";
  auto chosen = prompt_for_paths(app, options);
  QFileDialog* dialog = nullptr;
  // The prompt has returned with its dialog still open, so the dialog is looked up among the
  // top-level widgets; hidden ones are passed over.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(documents).canonicalPath());
  const auto texts = button_texts(dialog);
  EXPECT_TRUE(has(texts, "取消")) << testing::PrintToString(texts);
  EXPECT_FALSE(has(texts, "Cancel"));
  // Rejecting closes the dialog as a cancel would, and the app then runs until idle before it goes
  // out of scope.
  dialog->reject();
  ASSERT_TRUE(app.run_until_idle());
}

TEST(ChineseDialogs, AMessageBoxsOkIsChinese) {
  App app;
  QMessageBox box(QMessageBox::Information, "佩露中文", "已是最新版本。", QMessageBox::Ok);
  // show() returns at once, where exec() would wait here for an answer.
  box.show();
  const auto texts = button_texts(&box);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "确定");
}

}  // namespace
}  // namespace gui
