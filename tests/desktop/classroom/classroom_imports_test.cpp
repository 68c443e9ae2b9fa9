// The "add-material" menu through the real file picker, and the web-link dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <fstream>

#include "classroom_fixture.hpp"
#include "core/control/temp_folder.hpp"

namespace classroom::testing {
namespace {

// Checks the import menu's rules and the web-link dialog, first as plain functions and then
// through a ClassroomView driven by simulated clicks and keys. ImportsClassroom attaches a shared
// board link whose calls write into its own lists, so a case compares those lists with what was
// picked or typed. A menu choice runs from the popover to a Qt file dialog and ends in
// send_local_file; a web address ends in insert_web_page, whose answer decides whether the dialog
// closes. The cases draw after each input and let the app run until parked after a picker opens or
// closes, before they look at the result.
TEST(ImportsMenu, EntriesAndTops) {
  std::vector<std::string> ids;
  // The ids are C strings; copying them into std::string makes the comparison look at characters,
  // not pointers.
  for (const auto& e : import_entries(false)) ids.push_back(e.id);
  EXPECT_EQ(ids,
            (std::vector<std::string>{"pdf", "pptx", "image", "video-file", "courseware-folder"}));
  // The size is asserted before the index below, so a wrong list ends the case instead of reading
  // past its end.
  const auto restricted = import_entries(true);
  ASSERT_EQ(restricted.size(), 1u);
  EXPECT_STREQ(restricted[0].id, "video-file");
  for (const auto& e : import_entries(false))
    EXPECT_EQ(e.folders, std::string_view(e.id) == "courseware-folder");

  // At 431 the tops lie 220 and 190 short of the height; at 150 those same subtractions would go
  // negative, and both tops stop at 8.
  const struct {
    float h, menu, dialog;
  } tops[] = {{431, 211, 241}, {800, 465.5f, 465.5f}, {150, 8, 8}};
  for (const auto& t : tops) {
    EXPECT_FLOAT_EQ(imports_menu_top(t.h), t.menu) << t.h;
    EXPECT_FLOAT_EQ(web_link_dialog_top(t.h), t.dialog) << t.h;
  }
}

TEST(WebLink, AddressOfTheTypedText) {
  const struct {
    const char* typed;
    std::optional<std::string> address;
  } cases[] = {
      {"  example.com/a  ", "https://example.com/a"},
      {"http://example.com", "http://example.com"},  // the board refuses it, with its message
      {"file:///etc/passwd", "file:///etc/passwd"},
      {"://", "://"},
      {"\t \n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(web_link_address(c.typed), c.address) << c.typed;
}

// A teacher's classroom with a recording link. The lambdas hold this struct's address and its
// lists are destroyed before the base fixture, so nothing may send while the base is torn down.
struct ImportsClassroom : ClassroomFixture {
  ImportsClassroom() {
    push(teacher());
    SharedBoardLink link;
    link.send_local_file = [this](const std::filesystem::path& p, std::optional<gui::Point> at,
                                  gui::App&) {
      sent.push_back(p);
      EXPECT_FALSE(at);  // a picked file goes to the board's own place
    };
    // A returned text is the refusal to show and nullopt means the page was taken. The address is
    // recorded before that verdict, so refused tries count too.
    link.insert_web_page = [this](const std::string& address,
                                  gui::App&) -> std::optional<std::string> {
      addresses.push_back(address);
      if (address.starts_with("https://")) return std::nullopt;
      return std::string("网页地址需要以 https:// 开头");
    };
    with([&](ClassroomView& v, ClassroomView::Cx& cx) {
      v.attach_cloud(v.board, std::move(link), cx);
    });
    // Elements can be clicked once they have been drawn, so a case can start right after
    // construction.
    d().draw();
  }
  // Gives the first visible file dialog or null. Hidden ones are passed over, so a picker that was
  // cancelled earlier is not taken for the new one.
  QFileDialog* dialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* found = qobject_cast<QFileDialog*>(w); found && found->isVisible()) return found;
    return nullptr;
  }
  // Opens the menu and chooses the entry; the picker it opened.
  QFileDialog* choose(const char* entry) {
    // EXPECT is used here because ASSERT needs a function that returns void.
    EXPECT_TRUE(d().click(gui::ElementId("add-material")));
    d().draw();
    EXPECT_EQ(v().popover, ClassroomPopover::Imports);
    EXPECT_TRUE(d().click(gui::ElementId(entry)));
    d().draw();
    // Pending work runs before the search, so a picker opened from a queued task is found as well.
    app.run_until_parked();
    EXPECT_EQ(v().popover, ClassroomPopover::None);
    return dialog();
  }
  std::vector<std::filesystem::path> sent;
  std::vector<std::string> addresses;
  TempFolder temp;
};

TEST(ImportsMenu, ThreePdfsSentInThePickersOrder) {
  ImportsClassroom f;
  // The files must exist, since the picker's mode accepts existing files. The order b, a, c
  // differs from the sorted one, so a send that sorted its files would fail the case.
  for (const char* name : {"b.pdf", "a.pdf", "c.pdf"})
    std::ofstream(f.temp.path() / name) << "%PDF";
  QFileDialog* picker = f.choose("pdf");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_EQ(picker->labelText(QFileDialog::Accept), QString::fromUtf8("发送 PDF"));
  picker->setDirectory(QString::fromStdString(f.temp.path().string()));
  // Qt's own dialog gives its name field this object name, and takes several files as quoted names
  // parted by spaces.
  picker->findChild<QLineEdit*>("fileNameEdit")->setText("\"b.pdf\" \"a.pdf\" \"c.pdf\"");
  // QFileDialog's accept is protected, so it is called by name through the meta-object.
  QMetaObject::invokeMethod(picker, "accept");
  f.app.run_until_parked();
  const auto p = f.temp.path();
  EXPECT_EQ(f.sent, (std::vector<std::filesystem::path>{p / "b.pdf", p / "a.pdf", p / "c.pdf"}));
}

TEST(ImportsMenu, FolderEntryOffersFoldersAndACancelSendsNothing) {
  ImportsClassroom f;
  QFileDialog* picker = f.choose("courseware-folder");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->fileMode(), QFileDialog::Directory);
  EXPECT_TRUE(picker->testOption(QFileDialog::ShowDirsOnly));
  EXPECT_EQ(picker->labelText(QFileDialog::Accept), QString::fromUtf8("发送课件文件夹"));
  picker->reject();
  f.app.run_until_parked();
  EXPECT_TRUE(f.sent.empty());

  // The menu must open again after a cancel, and the folder mode must not carry over to the next
  // entry.
  picker = f.choose("video-file");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->fileMode(), QFileDialog::ExistingFiles);
  picker->reject();
  f.app.run_until_parked();
}

TEST(WebLinkDialog, OpensClearedRefusalsKeepTheTextAndASuccessCloses) {
  ImportsClassroom f;
  // A leftover error is planted so that the empty text below proves that opening clears it.
  f.with([](ClassroomView& v, ClassroomView::Cx&) { v.web_link_error = "旧的错误"; });
  ASSERT_TRUE(f.d().click(gui::ElementId("add-material")));
  f.d().draw();
  ASSERT_TRUE(f.d().click(gui::ElementId("web-link")));
  f.d().draw();
  EXPECT_EQ(f.v().popover, ClassroomPopover::WebLink);
  EXPECT_EQ(f.v().web_link_error, "");
  // Focus is already in the field, so the typing below needs no click first.
  EXPECT_TRUE(f.app.read(f.v().link_input).focus_handle.is_focused(*f.d().window()));

  f.d().type_text("http://example.com/x");
  f.d().key_down("enter");  // Enter in the field opens, as the button does
  f.d().draw();
  EXPECT_EQ(f.addresses, (std::vector<std::string>{"http://example.com/x"}));
  EXPECT_EQ(f.v().popover, ClassroomPopover::WebLink);
  EXPECT_EQ(f.text_of("web-link-error"), "网页地址需要以 https:// 开头");
  EXPECT_EQ(f.app.read(f.v().link_input).text(), "http://example.com/x");

  // The outer blanks and the lacking scheme show that the button hands over the result of
  // web_link_address, not the raw text.
  f.app.update(f.v().link_input,
               [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& cx) {
                 t.set_text("  example.com/a  ", cx);
               });
  ASSERT_TRUE(f.d().click(gui::ElementId("web-open")));
  f.d().draw();
  EXPECT_EQ(f.addresses.back(), "https://example.com/a");
  EXPECT_EQ(f.v().popover, ClassroomPopover::None);
  EXPECT_EQ(f.v().web_link_error, "");
  EXPECT_EQ(f.app.read(f.v().link_input).text(), "");

  // A blank field does nothing at all.
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
    v.open_popover(ClassroomPopover::WebLink, cx);
  });
  f.d().draw();
  ASSERT_TRUE(f.d().click(gui::ElementId("web-open")));
  // Two is the refused address plus the accepted one; the blank field added none.
  EXPECT_EQ(f.addresses.size(), 2u);
  EXPECT_EQ(f.v().popover, ClassroomPopover::WebLink);
}

}  // namespace
}  // namespace classroom::testing
