// Ctrl+V on the classroom's board, through the real clipboard, the board's text tool and the
// picture preparation; sends are recorded at the shared board link.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <fstream>

#include "classroom_fixture.hpp"
#include "core/control/temp_folder.hpp"
#include "desktop/workspace/paste/paste_input.hpp"

namespace classroom::testing {
namespace {

namespace paste = workspace::paste;

// Drives Ctrl+V from the system clipboard to one of three ends: a notice on the board, a new text
// object, or a file handed to the shared board link. PasteClassroom attaches a link that records
// each send as a Sent, with its file and place. Files and pictures are prepared after the key
// press, so the cases run the app until idle before they look at the results. The expected places
// are worked out from the board's pan and zoom.
struct Sent {
  std::filesystem::path file;
  std::optional<gui::Point> at;
};

// The clipboard and the paste point are not owned by a fixture, so each new one resets both;
// otherwise a case could paste what the one before it left behind.
struct PasteClassroom : ClassroomFixture {
  PasteClassroom() {
    QGuiApplication::clipboard()->clear();
    paste::set_paste_point({});
  }
  // A shared board link whose teacher flag the case sets and whose sends are recorded.
  void attach_class(bool teacher_in_class) {
    // The link's state call reads this member later, when the parameter is long gone.
    is_teacher = teacher_in_class;
    SharedBoardLink link;
    link.state = [this](const gui::App&) {
      SharedBoardState s;
      s.is_teacher = is_teacher;
      return s;
    };
    // The place is kept as an optional, so a case can tell a send without a place from one at the
    // origin.
    link.send_local_file = [this](const std::filesystem::path& file, std::optional<gui::Point> at,
                                  gui::App&) {
      sent.push_back({file, at});
    };
    with([&](ClassroomView& v, ClassroomView::Cx& cx) {
      v.attach_cloud(v.board, std::move(link), cx);
    });
    d().draw();
  }
  // The board must have been drawn, since the optional is dereferenced unchecked.
  gui::Bounds board_bounds() { return *d().bounds(gui::ElementId("object-board")); }
  // The pointer moves before the key goes down, because its position at that moment decides the
  // place. Without a pointer the mouse stays where it was.
  void paste_at(std::optional<gui::Point> pointer, gui::Modifiers mods = {.control = true}) {
    EXPECT_TRUE(d().focus(gui::ElementId("object-board")));
    if (pointer) d().mouse_move(*pointer);
    d().key_down("v", mods);
    d().draw();
  }
  // The pointers lead into the board's document, so they are good until its objects change.
  std::vector<const scene::SceneObject*> texts() const {
    std::vector<const scene::SceneObject*> out;
    for (const auto& o : board().model.doc.objects)
      if (o.as<scene::TextContent>()) out.push_back(&o);
    return out;
  }
  bool is_teacher = false;
  std::vector<Sent> sent;
  TempFolder temp;
};

// Encodes in memory, so a case can later compare a sent file with the very bytes it put on the
// clipboard.
QByteArray png_of(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

// The clipboard takes ownership of the mime data, so it is not deleted here.
void set_picture(const QByteArray& png) {
  auto* data = new QMimeData;
  data->setData("image/png", png);
  QGuiApplication::clipboard()->setMimeData(data);
}

// Each row pastes once and expects a notice, a text box or silence. Pictures are refused for a
// student and for a disconnected teacher, while a student's text still makes a box, with or
// without a picture right. Ctrl+Alt+V must leave the board untouched, but Ctrl+Shift+V pastes.
TEST(ClassroomPaste, RefusalsAndTextsByRoleConnectionAndKey) {
  const struct {
    const char* name;
    std::optional<bool> teacher;  // none: no class
    bool connected;
    bool editable;
    gui::Modifiers mods;
    std::string clipboard_text;  // empty: a picture
    std::string_view notice;
    std::optional<std::string> text_made;
  } cases[] = {
      {"not editable", true, true, false, {.control = true}, "x", paste::kNotEditable, {}},
      {"ctrl+alt+v is not a paste", true, true, true, {.control = true, .alt = true}, "x", "", {}},
      {"student's picture", false, true, true, {.control = true}, "", paste::kTeacherOnly, {}},
      {"student's text makes a box",
       false,
       true,
       true,
       {.control = true, .shift = true},
       "a\r\nb\rc",
       "",
       "a\nb\nc"},
      {"disconnected teacher's picture",
       true,
       false,
       true,
       {.control = true},
       "",
       paste::kNotConnected,
       {}},
      {"no class: nothing said", std::nullopt, true, true, {.control = true}, "", "", {}},
      {"blank text", true, true, true, {.control = true}, " \r\n ", paste::kEmptyText, {}},
  };
  const QByteArray png = png_of(QImage(20, 10, QImage::Format_RGB32));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each row keeps notices and text boxes of earlier rows out of this one.
    PasteClassroom f;
    if (c.teacher) f.attach_class(*c.teacher);
    f.push(*c.teacher ? teacher() : student(true, true));
    // The lost connection arrives as a second state after a connected one, as it would in a
    // running class.
    if (!c.connected) {
      auto s = teacher();
      s.connected = false;
      f.push(s);
    }
    f.app.update(f.v().board,
                 [&](scene::Board& b, scene::Board::Cx& cx) { b.set_editable(c.editable, cx); });
    if (c.clipboard_text.empty())
      set_picture(png);
    else
      QGuiApplication::clipboard()->setText(QString::fromStdString(c.clipboard_text));
    const gui::Bounds b = f.board_bounds();
    f.paste_at(b.center(), c.mods);
    // A refusal may come after queued work, so the notice is read once the app is idle.
    ASSERT_TRUE(f.app.run_until_idle());
    EXPECT_EQ(f.board().notice, c.notice);
    // No row ends in a send: each one is refused, ignored or turned into text.
    EXPECT_TRUE(f.sent.empty());
    const auto made = f.texts();
    if (c.text_made) {
      // Both kinds of carriage return become one line feed: "a\r\nb\rc" turns into "a\nb\nc",
      // three lines and no blank one between them.
      ASSERT_EQ(made.size(), 1u);
      EXPECT_EQ(made[0]->as<scene::TextContent>()->text, *c.text_made);
    } else {
      EXPECT_TRUE(made.empty());
    }
  }
}

TEST(ClassroomPaste, EmptyClipboardAndAnUnfocusedBoard) {
  PasteClassroom f;
  f.attach_class(true);
  f.push(teacher());
  // The fixture's constructor emptied the clipboard, so this key press finds nothing to paste.
  f.paste_at(f.board_bounds().center());
  EXPECT_EQ(f.board().notice, paste::kNothingToPaste);

  // The board not focused (another element keeps its key): nothing pasted, nothing said.
  f.app.update(f.v().board, [](scene::Board& b, scene::Board::Cx& cx) { b.set_notice("", cx); });
  QGuiApplication::clipboard()->setText("hello");
  f.d().window()->blur();
  // The key is sent directly, because paste_at would give the board its focus back. The notice was
  // emptied above, so an empty one here proves silence.
  f.d().key_down("v", {.control = true});
  ASSERT_TRUE(f.app.run_until_idle());
  EXPECT_EQ(f.board().notice, "");
  EXPECT_TRUE(f.texts().empty());
}

// The place is fixed when the key goes down and travels with the picture through its preparation.
TEST(ClassroomPaste, ATeachersPictureIsSentAtThePointOfTheKey) {
  PasteClassroom f;
  f.attach_class(true);
  f.push(teacher());
  const QByteArray png = png_of(QImage(300, 200, QImage::Format_RGB32));
  set_picture(png);
  const gui::Bounds b = f.board_bounds();
  // The point is given relative to the board's corner, so 200 and 150 can be used as they are in
  // the expected place below.
  const gui::Point at = b.origin + gui::Point{200, 150};
  f.paste_at(at);
  // The pointer moves on before the preparation ends: the point of the key holds.
  f.d().mouse_move(b.origin + gui::Point{20, 20});
  ASSERT_TRUE(f.app.run_until_idle());
  ASSERT_EQ(f.sent.size(), 1u);
  ASSERT_TRUE(f.sent[0].at);
  const scene::SceneModel& m = f.board().model;
  // Board coordinates are the pixel offset less the pan, divided by the zoom: with a pan of 40 and
  // a zoom of 2, 200 would become 80.
  EXPECT_FLOAT_EQ(f.sent[0].at->x, (200 - m.pan.x) / m.zoom);
  EXPECT_FLOAT_EQ(f.sent[0].at->y, (150 - m.pan.y) / m.zoom);
  std::ifstream in(f.sent[0].file, std::ios::binary);
  const std::string saved{std::istreambuf_iterator<char>(in), {}};
  // The picture reaches the file byte for byte, not decoded and encoded again.
  EXPECT_EQ(saved, std::string(png.constData(), static_cast<std::size_t>(png.size())));
  EXPECT_EQ(f.sent[0].file.extension(), ".png");
}

// Several files pasted at once must not land on top of each other, so each is shifted by its index
// in the clipboard's list.
TEST(ClassroomPaste, FilesOffTheBoardCascadeFromTheDefaultPoint) {
  PasteClassroom f;
  f.attach_class(true);
  f.push(teacher());
  std::vector<std::filesystem::path> paths;
  QList<QUrl> urls;
  for (const char* name : {"一.pdf", "二.pdf", "三.pdf"}) {
    paths.push_back(f.temp.path() / name);
    // The stream is a temporary and closes here, so the file is complete before the paste reads
    // it.
    std::ofstream(paths.back()) << "%PDF-1.7\n";
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(paths.back().string())));
  }
  auto* data = new QMimeData;
  data->setUrls(urls);
  QGuiApplication::clipboard()->setMimeData(data);
  const gui::Bounds b = f.board_bounds();
  // Five pixels past the right edge is off the board, so the default point is used instead of the
  // pointer's.
  f.paste_at(gui::Point{b.right() + 5, b.top() + 5});  // the pointer right of the board
  ASSERT_TRUE(f.app.run_until_idle());
  ASSERT_EQ(f.sent.size(), 3u);
  const scene::Board& board = f.board();
  // This point is still in pixels of the board's area; pan and zoom are applied to it below.
  const gui::Point base =
      paste::default_paste_point(b.size.width, b.size.height, board.left_inset, board.model.zoom);
  // The preparations may end in any order: each file keeps its own place.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Files are matched by path, not by position in the list, since the order of sends is not
    // fixed.
    const auto sent = std::ranges::find(f.sent, paths[i], &Sent::file);
    ASSERT_NE(sent, f.sent.end());
    ASSERT_TRUE(sent->at);
    // The shift is added before the division by the zoom, so it stays 24 pixels on screen. The
    // third file, with index 2, lies 48 pixels right of and below the base.
    const float step = 24.0f * static_cast<float>(i);
    EXPECT_FLOAT_EQ(sent->at->x, (base.x + step - board.model.pan.x) / board.model.zoom);
    EXPECT_FLOAT_EQ(sent->at->y, (base.y + step - board.model.pan.y) / board.model.zoom);
  }
}

// Covers two ends without a send: a picture that cannot be read, and a link that is gone when the
// file is ready.
TEST(ClassroomPaste, AFailedPreparationShowsItsTextAndAViewWithoutAClassSendsNothing) {
  PasteClassroom f;
  f.attach_class(true);
  f.push(teacher());
  // The bytes open with the PNG signature but hold no image, so the type looks right and decoding
  // is what fails.
  set_picture("\x89PNG\r\n\x1a\n not a picture");
  f.paste_at(f.board_bounds().center());
  ASSERT_TRUE(f.app.run_until_idle());
  EXPECT_EQ(f.board().notice, "剪贴板里的图片无法读取");
  EXPECT_TRUE(f.sent.empty());

  // The class left while the file was prepared: finishing sends nothing.
  f.with([](ClassroomView& v, ClassroomView::Cx& cx) {
    // finish_paste is called directly after the link is dropped, so it has to notice that there is
    // no class before it sends.
    v.cloud.reset();
    v.finish_paste(std::filesystem::path("/tmp/x.png"), {1, 2}, cx);
  });
  EXPECT_TRUE(f.sent.empty());
}

}  // namespace
}  // namespace classroom::testing
