// Platform services: clipboard formats and save/restore, asynchronous prompts, the warning
// dialog, the application menu and Qt's messages in the process log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "core/base/log.hpp"
#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/gui/platform/menus.hpp"
#include "desktop/gui/platform/prompts.hpp"
#include "desktop/gui/platform/shell_hooks.hpp"
#include "harness.hpp"

namespace platform_test {
// Actions without data, created with {} by the menu and tray tests. Those tests register a handler
// for Quit and none for CheckForUpdates.
GUI_UNIT_ACTION(platform_test, CheckForUpdates)
GUI_UNIT_ACTION(platform_test, Quit)
}  // namespace platform_test

namespace gui {
namespace {

// Googletest builds a new fixture for each test, so no handler, hook or menu set on app carries
// over to the next one. The clipboard and Qt's widgets belong to the process and are shared.
struct Platform : ::testing::Test {
  App app{{.manual_clock = true}};

  template <class W>
  W* visible_dialog() {
    // Searches the widgets of the whole process and returns the first visible one of type W, or
    // null. The visibility check matters because a closed dialog can stay in this list, hidden,
    // until Qt deletes it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<W*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
};

TEST_F(Platform, ClipboardTextImageAndFiles) {
  write_to_clipboard({.text = "你好 clipboard"});
  auto item = read_from_clipboard();
  ASSERT_TRUE(item && item->text);
  EXPECT_EQ(*item->text, "你好 clipboard");
  EXPECT_FALSE(item->png);

  // Width and height differ so that swapped dimensions would be noticed.
  QImage img(3, 2, QImage::Format_ARGB32);
  img.fill(Qt::red);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  write_to_clipboard({.png = std::string(png.constData(), static_cast<std::size_t>(png.size()))});
  item = read_from_clipboard();
  ASSERT_TRUE(item && item->png);
  QImage back;
  ASSERT_TRUE(back.loadFromData(
      QByteArray(item->png->data(), static_cast<qsizetype>(item->png->size())), "PNG"));
  // The image is decoded and compared by size and pixel, not by PNG bytes, so the clipboard is
  // free to encode it again.
  EXPECT_EQ(back.size(), QSize(3, 2));
  EXPECT_EQ(back.pixelColor(1, 1), QColor(Qt::red));

  // The space in the second path would reveal a path left percent-encoded or split at blanks.
  write_to_clipboard({.paths = {"/tmp/one.pdf", "/tmp/two words.png"}});
  item = read_from_clipboard();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->paths, (std::vector<std::string>{"/tmp/one.pdf", "/tmp/two words.png"}));
}

TEST_F(Platform, ClipboardSavedAndRestored) {
  write_to_clipboard({.text = "before"});
  const SavedClipboard saved = save_clipboard();
  write_to_clipboard({.text = "temporary"});
  restore_clipboard(saved);
  auto item = read_from_clipboard();
  ASSERT_TRUE(item && item->text);
  EXPECT_EQ(*item->text, "before");
}

TEST_F(Platform, PathPromptCancelGivesNoneAndAChoiceGivesPaths) {
  // TempDir may end in a slash, which would give a double slash here. The path is cleaned because
  // it is later compared as a plain string with the one the dialog returns.
  const std::string file =
      QDir::cleanPath(QString::fromStdString(::testing::TempDir() + "/prompt-choice.txt"))
          .toStdString();
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // dialog, which accepts existing files only, is asked for it.
  std::ofstream(file) << "x";
  // The outer optional tells whether the coroutine has finished, the inner one whether the user
  // chose anything. Cancelling gives a set outer value holding an empty inner one.
  std::optional<std::optional<std::vector<std::string>>> answer;
  // Arguments built before the co_await: g++ 12 mishandles temporaries inside it.
  const PathPromptOptions options{.files = true, .multiple = true, .title = "Open"};
  // The closure has a name because the coroutine reaches its captures through it: it must live as
  // long as the tasks started from it.
  auto run = [&]() -> Task<void> {
    auto prompt = prompt_for_paths(app, options);
    answer = co_await prompt;
  };
  auto task = app.foreground().spawn(run);
  app.run_until_parked();
  auto* dialog = visible_dialog<QFileDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  dialog->reject();
  app.run_until_parked();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);

  // Cleared so that the checks after the second prompt cannot pass on the first prompt's answer.
  answer.reset();
  auto task2 = app.foreground().spawn(run);
  app.run_until_parked();
  dialog = visible_dialog<QFileDialog>();
  ASSERT_NE(dialog, nullptr);
  // Typed into the dialog's file name field, as a user would.
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setText(QString::fromStdString(file));
  // accept is protected in QFileDialog, so it is called by name through the meta-object system.
  QMetaObject::invokeMethod(dialog, "accept");
  app.run_until_parked();
  ASSERT_TRUE(answer && *answer);
  ASSERT_EQ((*answer)->size(), 1u);
  EXPECT_EQ((**answer)[0], file);
  std::remove(file.c_str());
}

// The task is the only handle on the prompt. Leaving the inner block destroys it unanswered, and
// the run after the block lets pending work finish before the dialog is looked for again.
TEST_F(Platform, DroppingAPromptClosesIt) {
  {
    auto task = prompt_for_paths(app, {.files = false, .directories = true});
    app.run_until_parked();
    auto* dialog = visible_dialog<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
  }
  app.run_until_parked();
  EXPECT_EQ(visible_dialog<QFileDialog>(), nullptr);
}

TEST_F(Platform, WarningDialogGivesTheChosenAnswer) {
  std::optional<int> answer;
  // The result is an index into this array: 0 for the first text, 1 for the second.
  const std::array<std::string, 2> answers{"仍然退出", "取消"};
  auto ask = [&]() -> Task<void> {
    auto prompt = prompt_warning(app, nullptr, "录像还在上传", "退出会中断上传。", answers);
    answer = co_await prompt;
  };
  auto t1 = app.foreground().spawn(ask);
  app.run_until_parked();
  auto* box = visible_dialog<QMessageBox>();
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->buttons().size(), 2);
  EXPECT_EQ(box->informativeText(), QString::fromUtf8("退出会中断上传。"));
  // The button is found by its text because QMessageBox arranges its buttons by platform rules, so
  // their order need not match the answers.
  for (auto* b : box->buttons())
    if (b->text() == QString::fromUtf8("仍然退出")) b->click();
  app.run_until_parked();
  EXPECT_EQ(answer, 0);

  answer.reset();
  auto t2 = app.foreground().spawn(ask);
  app.run_until_parked();
  box = visible_dialog<QMessageBox>();
  ASSERT_NE(box, nullptr);
  box->reject();  // closed without an answer: the second one
  app.run_until_parked();
  EXPECT_EQ(answer, 1);
}

// The separator counts as an item, so the native menu has three actions at the same indexes as the
// list: 0 for the update check, 1 for the separator and 2 for quitting. The log is checked without
// running the app in between, so a triggered action must reach its handler at once.
TEST_F(Platform, MenuItemsDispatchTheirActions) {
  std::vector<std::string> log;
  app.on_action<platform_test::Quit>(
      [&](const platform_test::Quit&, App&) { log.push_back("quit"); });
  set_menus(app,
            {Menu{"PeluClass",
                  {MenuItem::action_item("检查更新…", platform_test::CheckForUpdates{}),
                   MenuItem::separator(), MenuItem::action_item("退出", platform_test::Quit{})}}});
  ASSERT_EQ(menus(app).size(), 1u);
  EXPECT_EQ(menus(app)[0].items.size(), 3u);
  auto native = native_menus(app);
  ASSERT_EQ(native.size(), 1u);
  EXPECT_EQ(native[0]->title(), QString("PeluClass"));
  const auto actions = native[0]->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_TRUE(actions[1]->isSeparator());
  actions[2]->trigger();
  actions[0]->trigger();  // nobody handles it: nothing happens
  EXPECT_EQ(log, (std::vector<std::string>{"quit"}));
}

TEST_F(Platform, OpenedUrlsWaitForTheFirstHookAndReopenRunsItsHooks) {
  struct Seen {
    std::vector<std::string> urls;
  };
  auto seen = app.new_entity<Seen>(Seen{});
  int notified = 0;
  auto watcher = app.new_entity<Seen>(Seen{});
  auto sub = app.update(watcher, [&](Seen&, Context<Seen>& cx) {
    return cx.observe(seen, [&](Seen&, const Entity<Seen>&, Context<Seen>&) { ++notified; });
  });
  open_urls(app, {"peluclass://class/42"});  // before the shell set its hook
  on_open_urls(app, [&](const std::vector<std::string>& urls, App& a) {
    a.update(seen, [&](Seen& s, Context<Seen>& cx) {
      s.urls.insert(s.urls.end(), urls.begin(), urls.end());
      cx.notify();
    });
  });
  open_urls(app, {"peluclass://class/43"});
  EXPECT_EQ(app.read(seen).urls,
            (std::vector<std::string>{"peluclass://class/42", "peluclass://class/43"}));
  // One notification comes from the URL that waited and was delivered when the hook was set, the
  // other from the URL opened afterwards.
  EXPECT_EQ(notified, 2);  // effects of a hook flush after it
  int reopened = 0;
  on_reopen(app, [&](App&) { ++reopened; });
  reopen(app);
  EXPECT_EQ(reopened, 1);
}

TEST_F(Platform, TrayMenuDispatchesAndActivationRunsItsHook) {
  std::vector<std::string> log;
  app.on_action<platform_test::Quit>(
      [&](const platform_test::Quit&, App&) { log.push_back("quit"); });
  TrayIcon tray(app);
  tray.set_tooltip("PeluClass");
  tray.set_menu(Menu{"tray", {MenuItem::action_item("退出", platform_test::Quit{})}});
  tray.on_activated([&](App&) { log.push_back("activated"); });
  tray.show();  // no tray on the headless platform: stays hidden, no failure
  // Compared with available() and not with false, so the test also holds on a desktop that has a
  // tray.
  EXPECT_EQ(tray.is_visible(), TrayIcon::available());
  // Activation and the menu action are both triggered from code, so the hook and the handler run
  // in this order even where no icon can be shown.
  tray.activate();
  EXPECT_EQ(tray.menu().items.size(), 1u);
  ASSERT_NE(tray.native_menu(), nullptr);
  tray.native_menu()->actions().at(0)->trigger();
  EXPECT_EQ(log, (std::vector<std::string>{"activated", "quit"}));
}

TEST_F(Platform, QtMessagesGoToTheProcessLog) {
  std::mutex m;
  std::vector<std::string> records;
  // The sink refers to the local mutex and vector, so it has to be removed before they go out of
  // scope. The lock covers messages logged from other threads.
  base::log::set_sink([&](const base::log::Record& r) {
    std::lock_guard lock(m);
    records.push_back(std::string(base::log::level_name(r.level)) + " " + std::string(r.target) +
                      ": " + std::string(r.message));
  });
  qWarning("a warning from Qt");
  qCritical("a critical one");
  base::log::set_sink({});
  // The whole list is compared, so this checks the level mapping, the gui::qt target and the
  // order, and any extra record logged while the sink is set fails the test.
  EXPECT_EQ(records, (std::vector<std::string>{"WARN gui::qt: a warning from Qt",
                                               "ERROR gui::qt: a critical one"}));
}

}  // namespace
}  // namespace gui
