// Live ink between the two room views of one class: a stroke still being drawn shows on the
// other side's board, and gives way to the committed ink object when it arrives.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/control/pdf_view/live_view_packet.hpp"
#include "live_board.hpp"
#include "support/pdf_fixture.hpp"

namespace room::testing {
namespace {

// One stroke is followed by its id through pen down, growth and pen up. The same id is looked up
// among the student's previews and in the student's document, so at each stage the test can tell
// the live ink from the saved object.
TEST_F(RoomClass, TheTeachersStrokeGrowsOnTheStudentsBoardThenGivesWayToTheCommit) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  const auto board = app.read(v(teacher).classroom).board;
  const scene::Id id = pen_down(app, board, {400, 300}, {410, 304});
  ASSERT_TRUE(until([&] { return previews(app, student, id); }))
      << "no preview while the pen is down";
  EXPECT_FALSE(committed(app, student, id));
  // Zero stands for no preview at all, so a preview that vanishes cannot pass for growth. The
  // front entry is the right one because this test draws a single stroke.
  auto preview_points = [&] {
    const auto& list = app.read(app.read(v(student).classroom).board).previews().strokes;
    return list.empty() ? std::size_t{0} : list.front().points.size();
  };
  const std::size_t before = preview_points();
  board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
    // All forty points, x from 418 to 730 and y waving up to 40 around 304, are added in one
    // update. No pump runs between them, so the growth shows on the student's board only in the
    // polls that follow.
    for (int i = 1; i <= 40; ++i)
      b.model.pointer_move(410.0f + 8 * i, 304 + 40 * std::sin(0.3f * i));
  });
  ASSERT_TRUE(until([&] { return preview_points() > before; })) << "the preview does not grow";
  EXPECT_FALSE(committed(app, student, id)) << "the stroke was committed before the pen was lifted";
  student.driver->draw();
  shoot(student, "live-stroke-preview");

  board.update(app, [&](scene::Board& b, scene::Board::Cx& bcx) { b.finish_gesture(bcx); });
  // Both halves must hold in the same poll. A saved stroke with its preview still listed keeps the
  // wait going, and so does a preview that went before the stroke was saved.
  ASSERT_TRUE(until([&] { return committed(app, student, id) && !previews(app, student, id); }))
      << "the committed stroke did not replace the preview";
  // One look straight after the commit could come before a delayed packet does. Each turn moves
  // the clock by one pump period, so twenty further pumps get the chance to bring the preview
  // back.
  for (int i = 0; i < 20; ++i) {
    app.advance_clock(kLivePumpPeriod);
    app.run_until_idle();
    EXPECT_FALSE(previews(app, student, id)) << "a late re-send of the committed stroke came back";
  }
}

// The first PDF of a board whose page ids its shared view knows and whose pages are laid out
// (until its page sizes are read, a PDF's one page fills its frame), with its first page's place.
struct PdfOnBoard {
  // The PDF object's id in the class document. It is the same on both sides, which send_pdf()
  // checks, so one side's id can be looked up on the other.
  scene::Id id;
  // In board units, before zoom and pan. Callers convert it themselves when they need a place for
  // the pen.
  scene::Rect first_page;
};
// Empty while no PDF meets all the conditions, so it serves as the thing to wait for. It may be
// dereferenced without a check once send_pdf() has succeeded.
std::optional<PdfOnBoard> pdf_on(const gui::App& app, const Side& s) {
  const RoomView& view = app.read(s.view);
  const scene::Board& b = app.read(app.read(view.classroom).board);
  const auto& shared = app.read(view.live_document);
  for (const scene::SceneObject& o : b.model.doc.objects) {
    // A PDF that is not ready yet is skipped rather than ending the search, so a later one on the
    // same board can still be found.
    if (!o.as<scene::PdfContent>() || !shared.page_ids_of_parent(o.id) ||
        !b.model.doc.pdf_views.contains(o.id))
      continue;
    // Pages count from zero. If page 0 is not among the rects, the search goes on with the next
    // object.
    for (const scene::PdfPageRect& page : b.model.doc.pdf_pages_on_board(o))
      if (page.page == 0) return PdfOnBoard{o.id, page.rect};
  }
  return std::nullopt;
}
// Where a preview's point lies on the board that shows it.
scene::Vec2 on_board(const scene::live::LiveStrokePreview& p, scene::Vec2 point) {
  // A preview's points are in units of base_size, and the anchor is where that base lies on this
  // board. With a base 600 wide and an anchor 300 wide at x = 280, a point at x = 200 lands at 280
  // + 200 * 300 / 600 = 380. A base size of zero would divide by zero.
  return {p.anchor.position.x + point.x * p.anchor.size.x / p.base_size.x,
          p.anchor.position.y + point.y * p.anchor.size.y / p.base_size.y};
}

// Two views of one class with a two-page PDF the teacher sent, shown on both boards.
class RoomLivePdf : public RoomClass {
 protected:
  // Returns normally once both boards show the PDF with its pages laid out. Its ASSERTs leave this
  // helper alone and not the test, so callers wrap it in ASSERT_NO_FATAL_FAILURE before they
  // dereference pdf_on().
  void send_pdf() {
    ASSERT_TRUE(until([&] {
      return in_call(teacher) && in_call(student) &&
             app.read(v(teacher).live_document).can_edit_materials;
    }));
    // The random part of the name keeps runs at the same time, or the remains of an aborted one,
    // from sharing a folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("room-live-" + base::Uuid::new_v4().to_string());
    std::filesystem::create_directories(folder);
    const auto file = folder / "课本.pdf";
    const auto bytes = test_pdf::make(2, 600, 760);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is handed to the teacher's document. A named stream would still be open then.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    v(teacher).live_document.update(
        app, [&](cloud_scene::CloudScene& s, cloud_scene::CloudScene::Cx& cx) {
          s.send_local_file(file, scene::Vec2{280, 60}, cx);
        });
    // The result is kept instead of asserted here because a failing ASSERT returns at once and
    // would leave the folder behind. The file has to stay on disk during the wait, since the
    // document sends it from there.
    const bool shown = until([&] { return pdf_on(app, teacher) && pdf_on(app, student); });
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(shown) << app.read(v(teacher).live_document).status_text;
    ASSERT_EQ(pdf_on(app, student)->id, pdf_on(app, teacher)->id);
  }
  // Whether a side holds the reading control of the PDF `id` by the service's clock.
  bool holds_lease(const Side& s, scene::Id id) {
    // Answers false whenever something needed is missing: the PDF's view, the service's clock or
    // the lease length. The order of the tests below matters, as each one guards a dereference
    // made after it.
    const auto& shared = app.read(v(s).live_document);
    const auto sync = shared.reading.views.find(id);
    const auto now = shared.lease_clock();
    return sync != shared.reading.views.end() && now && shared.reading.lease &&
           model::pdf_view::Controller::held_by(sync->second.state.controller,
                                                *shared.reading.lease, *now);
  }
};

// Passes everything on and notes each live reading position sent, with when it went by the app's
// clock.
class ReadingTap final : public realtime::EventTransport {
 public:
  using Now = std::function<gui::TimePoint()>;
  // Wraps the transport a room already uses, so the room can be switched to the tap in the middle
  // of a call without losing its connection.
  ReadingTap(std::shared_ptr<realtime::EventTransport> inner, Now now)
      : inner_(std::move(inner)), now_(std::move(now)) {}
  realtime::TransportState state() override { return inner_->state(); }
  std::optional<std::size_t> limits(realtime::MessageKind kind, bool reliable) override {
    return inner_->limits(kind, reliable);
  }
  std::expected<void, realtime::SendError> send(realtime::MessageKind kind, bool reliable,
                                                std::span<const std::uint8_t> payload) override {
    // The packet is noted before it is passed on, so one that the inner transport refuses counts
    // as well. A payload that does not decode is left out of the notes but still goes on.
    if (kind == realtime::MessageKind::LivePdfView)
      if (auto packet = control::pdf_view::LiveViewPacket::decode(payload))
        sent.emplace_back(now_(), *packet);
    // The inner result is returned unchanged, so the room behaves as it would without the tap.
    return inner_->send(kind, reliable, payload);
  }
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind kind) override {
    return inner_->receive(kind);
  }
  void set_enabled(bool enabled) override { inner_->set_enabled(enabled); }
  void update_relay(const realtime::RelayEndpoint& endpoint) override {
    inner_->update_relay(endpoint);
  }

  // In the order of sending, the time first and the decoded packet second. It is public so that a
  // test can clear it and count from a chosen moment.
  std::vector<std::pair<gui::TimePoint, control::pdf_view::LiveViewPacket>> sent;

 private:
  std::shared_ptr<realtime::EventTransport> inner_;
  // Handed in by the test so that times come from the clock the test itself advances. Wall time
  // would make the gaps depend on how busy the machine is.
  Now now_;
};

// Checks the attachment at three levels: the teacher's gesture hangs on page 0, the student's
// preview has the same parent and the same place on the page, and the student's window has the
// pen's colour at that place.
TEST_F(RoomLivePdf, TheTeachersStrokeOnAPdfPageGrowsOnTheStudentsPageBeforeThePenLifts) {
  ASSERT_NO_FATAL_FAILURE(send_pdf());
  const PdfOnBoard book = *pdf_on(app, teacher);
  // The student's own layout is what the preview is measured against later, not the teacher's.
  const PdfOnBoard seen = *pdf_on(app, student);

  // The pen goes down a third into the teacher's first page, wide and in a colour of its own.
  const auto board = app.read(v(teacher).classroom).board;
  // The pen helpers take positions relative to the board's view, after zoom and pan. At zoom 2 and
  // pan 10, board x = 100 becomes 100 * 2 + 10 = 210. Zoom and pan are read afresh in each call.
  const auto screen_of = [&](scene::Vec2 board_point) {
    const scene::SceneModel& m = app.read(board).model;
    return scene::Vec2{board_point.x * m.zoom + m.pan.x, board_point.y * m.zoom + m.pan.y};
  };
  // A third of the way in on both axes gives a fraction that can be checked on the student's page
  // whatever size that page has there.
  const scene::Vec2 start{book.first_page.position.x + book.first_page.size.x / 3,
                          book.first_page.position.y + book.first_page.size.y / 3};
  board.update(app, [](scene::Board& b, scene::Board::Cx&) {
    b.model.pen_color = 0x1060F0;
    b.model.pen_width = 12;
  });
  const scene::Id id =
      pen_down(app, board, screen_of(start), screen_of({start.x + 20, start.y + 6}));
  {
    // A stroke that began on the bare board would also produce a preview, so the attachment is
    // checked before anything is awaited. std::get throws if the pen down started some other
    // gesture.
    const auto& ink = std::get<scene::gesture::Ink>(app.read(board).model.gesture);
    ASSERT_TRUE(ink.attachment && ink.attachment->parent == book.id && ink.attachment->page == 0u)
        << "the teacher's stroke is not on the PDF's first page";
  }
  // Hands out a copy, so a result that is kept stays as it was while later pumps change the
  // board's list.
  const auto preview = [&]() -> std::optional<scene::live::LiveStrokePreview> {
    for (const auto& p : app.read(app.read(v(student).classroom).board).previews().strokes)
      if (p.id == id) return p;
    return std::nullopt;
  };
  ASSERT_TRUE(until([&] { return preview().has_value(); })) << "no preview of the attached stroke";
  const std::size_t before = preview()->points.size();
  board.update(app, [&](scene::Board& b, scene::Board::Cx&) {
    for (int i = 1; i <= 30; ++i) {
      const auto at = screen_of({start.x + 20 + 4 * i, start.y + 6 + 30 * std::sin(0.3f * i)});
      b.model.pointer_move(at.x, at.y);
    }
  });
  // The preview is tested for first because it may be missing in a given poll, and its points are
  // read through the optional.
  ASSERT_TRUE(until([&] { return preview() && preview()->points.size() > before; }))
      << "the preview does not grow";
  EXPECT_FALSE(committed(app, student, id)) << "the stroke was committed before the pen was lifted";

  // On the student's board the preview hangs on the same page, at the same place on it.
  const auto shown = *preview();
  // Comparing with an optional makes a stroke without a parent fail here, too.
  EXPECT_EQ(shown.parent, std::optional(book.id));
  // Within rounding: the shared view's reading position, applied again, may move the page by
  // a bit of a float.
  const auto near = [](scene::Vec2 a, scene::Vec2 b) {
    return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f;
  };
  EXPECT_TRUE(near(shown.anchor.position, seen.first_page.position) &&
              near(shown.anchor.size, seen.first_page.size))
      << shown.anchor.position.x << "," << shown.anchor.position.y << " " << shown.anchor.size.x
      << "x" << shown.anchor.size.y << " against " << seen.first_page.position.x << ","
      << seen.first_page.position.y << " " << seen.first_page.size.x << "x"
      << seen.first_page.size.y;
  // The first point is where the pen went down, so on the student's board it should lie a third
  // into the page on both axes.
  const scene::Vec2 first = on_board(shown, shown.points.front());
  // The tolerance is a share of the page: for a page 600 units wide, 1e-4 allows 0.06 of a unit.
  EXPECT_NEAR((first.x - seen.first_page.position.x) / seen.first_page.size.x, 1.0f / 3, 1e-4f);
  EXPECT_NEAR((first.y - seen.first_page.position.y) / seen.first_page.size.y, 1.0f / 3, 1e-4f);

  // And it is painted there, in the pen's colour.
  student.driver->draw();
  const scene::Board& seen_board = app.read(app.read(v(student).classroom).board);
  // The driver reads pixels in window coordinates, so the board's origin in the window is added
  // after zoom and pan. The pen positions above go to the board itself and leave that origin out.
  const gui::Color ink = student.driver->pixel(
      {first.x * seen_board.model.zoom + seen_board.model.pan.x + seen_board.bounds.origin.x,
       first.y * seen_board.model.zoom + seen_board.model.pan.y + seen_board.bounds.origin.y});
  // The differences of the three channels are added up, which leaves room for blending at the
  // edges. A pixel of 0x18, 0x66, 0xE8 gives 8 + 6 + 8 = 22 and passes; plain white gives 239 +
  // 159 + 15 = 413 and fails.
  EXPECT_LT(std::abs(int(ink.r) - 0x10) + std::abs(int(ink.g) - 0x60) + std::abs(int(ink.b) - 0xF0),
            40)
      << "painted " << int(ink.r) << "," << int(ink.g) << "," << int(ink.b);
  shoot(student, "live-stroke-on-pdf");

  board.update(app, [&](scene::Board& b, scene::Board::Cx& bcx) { b.finish_gesture(bcx); });
  ASSERT_TRUE(until([&] { return committed(app, student, id) && !preview(); }))
      << "the committed stroke did not replace the preview";
}

// A scroll can reach the student in two ways, as a live packet or with the committed state. The
// test has to catch the first before the second, so it compares step numbers rather than just
// positions.
TEST_F(RoomLivePdf, TheControllersScrollReachesTheStudentLiveBeforeItIsCommitted) {
  ASSERT_NO_FATAL_FAILURE(send_pdf());
  const scene::Id id = pdf_on(app, teacher)->id;
  // The lease has to be in hand before the scroll, because it is the controller's position that
  // goes out live.
  ASSERT_TRUE(until([&] { return holds_lease(teacher, id); }))
      << "the teacher never took the PDF's control";
  EXPECT_FALSE(holds_lease(student, id));

  const auto board_of = [&](const Side& s) { return app.read(v(s).classroom).board; };
  // The pointer leads into the shared view's map and holds only until the next change there. It is
  // therefore fetched again in each poll, and a copy is taken for the final checks.
  const auto sync_of = [&](const Side& s) -> const control::pdf_view::PdfViewSync* {
    const auto& views = app.read(v(s).live_document).reading.views;
    const auto found = views.find(id);
    return found == views.end() ? nullptr : &found->second;
  };
  // The student's shared view takes the live step while its committed state is still older. On a
  // loaded machine the commit may overtake the live packet (which it then replaces): scroll again.
  control::pdf_view::ViewUpdate step;
  bool live_first = false;
  // Five tries at most. A try in which the commit wins is no failure, it just leaves live_first
  // unset and scrolls once more.
  for (int attempt = 0; attempt < 5 && !live_first; ++attempt) {
    board_of(teacher).update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
      (void)b.reading().scroll_pdf(b, id, 0, -160, std::nullopt, cx);
    });
    // pending says that a step of the teacher's own awaits its commit, and local holds that step.
    // Both are read before the next poll, while the commit cannot have come in yet.
    ASSERT_TRUE(sync_of(teacher)->pending) << "the scroll made no step of the teacher's";
    step = sync_of(teacher)->local;
    ASSERT_TRUE(until([&] {
      const auto* seen = sync_of(student);
      // Say the step is 7. A remote position at 7 with a committed state at 6 is the live case and
      // sets live_first; no remote position and a state at 7 means the commit came first, which
      // ends the wait without setting it. A higher number counts, since it includes the step.
      if (seen && seen->remote && seen->remote->sequence >= step.sequence) return live_first = true;
      return seen && seen->state.sequence >= step.sequence;
    })) << "the scroll never reached the student";
  }
  ASSERT_TRUE(live_first) << "no live position reached the student before its commit";
  // A copy, because later polls may replace the remote position by the commit while the checks
  // below still need this moment.
  const control::pdf_view::PdfViewSync seen = *sync_of(student);
  // The strict comparison is the real proof: the wait above looks at the live position first and
  // would also end if both had arrived.
  EXPECT_LT(seen.state.sequence, seen.remote->sequence)
      << "the position came with the commit, not live";
  EXPECT_EQ(seen.remote->anchor.page_id, step.anchor.page_id);
  EXPECT_NEAR(seen.remote->anchor.point.y, step.anchor.point.y, 1e-5);
  // Its board follows; the teacher, who alone holds the control, takes nothing back.
  const auto view_of = [&](const Side& s) {
    return app.read(board_of(s)).model.doc.pdf_views.at(id);
  };
  // Waits instead of comparing at once, as the board may take the position from the shared view
  // some polls later. The page is compared once the points agree.
  ASSERT_TRUE(until([&] {
    return std::abs(view_of(student).point.y - view_of(teacher).point.y) < 1e-4f;
  })) << view_of(student).point.y
      << " against " << view_of(teacher).point.y;
  EXPECT_EQ(view_of(student).page, view_of(teacher).page);
  EXPECT_FALSE(sync_of(teacher)->remote) << "the student sent a position";
}

// Once its turn is committed and nothing changes, the controller still sends its position on
// every open gate, 75 ms apart, so that a lost packet is made good by the next; the others send
// none.
TEST_F(RoomLivePdf, TheControllerSendsItsPositionEveryGateWhileNothingChanges) {
  ASSERT_NO_FATAL_FAILURE(send_pdf());
  const scene::Id id = pdf_on(app, teacher)->id;
  ASSERT_TRUE(until([&] { return holds_lease(teacher, id); }))
      << "the teacher never took the PDF's control";
  // Puts a tap around the transport the side uses now and gives it to the room. The returned
  // pointer is shared with the room, so the notes can be read while the room goes on sending.
  const auto tap = [&](Side& side) {
    auto made = std::make_shared<ReadingTap>(v(side).live.transport,
                                             [this] { return app.foreground().now(); });
    side.view.update(app, [&](RoomView& r, RoomView::Cx&) { r.live.transport = made; });
    return made;
  };
  const auto sent = tap(teacher);
  const auto others = tap(student);
  // One turn, committed: a view's first position (step 0) is not one the channel can carry.
  const auto board = app.read(v(teacher).classroom).board;
  board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
    (void)b.reading().scroll_pdf(b, id, 0, -160, std::nullopt, cx);
  });
  const auto sync = [&]() -> const control::pdf_view::PdfViewSync& {
    return app.read(v(teacher).live_document).reading.views.at(id);
  };
  ASSERT_TRUE(sync().pending) << "the scroll made no step";
  // The number is kept before the wait so that the commit of exactly this step is awaited, and so
  // that the packets can be matched with it afterwards.
  const std::uint64_t step = sync().local.sequence;
  ASSERT_TRUE(until([&] { return !sync().pending && sync().state.sequence == step; }))
      << "the turn was never committed";
  // Drops what the scroll itself sent. What is counted from here on was sent with nothing pending.
  sent->sent.clear();
  // Five packets give four gaps, which at 75 ms each take at least 300 ms of the app's clock.
  ASSERT_TRUE(until([&] { return sent->sent.size() >= 5; })) << sent->sent.size() << " sent";
  EXPECT_EQ(sent->sent[0].second.sequence, step);
  // Begins at 1 because each packet is timed against the one before it. The positions are all
  // compared with the first, whose step was checked above, so a slow drift cannot slip through.
  for (std::size_t i = 1; i < sent->sent.size(); ++i) {
    EXPECT_GE(sent->sent[i].first - sent->sent[i - 1].first, std::chrono::milliseconds(75)) << i;
    EXPECT_EQ(sent->sent[i].second, sent->sent[0].second) << "the position changed at " << i;
  }
  // This tap was set before the scroll and is not cleared, so it covers the turn itself as well as
  // the quiet time after it.
  EXPECT_TRUE(others->sent.empty()) << "the student sent a position";
}

// The epoch changes in the student's copy of the document alone. The teacher has no part in it and
// sends nothing to end its stroke, so it is the student's own pump that has to clear what it
// shows.
TEST_F(RoomLivePdf, ANewMediaEpochForgetsEveryLivePreviewAtOnce) {
  ASSERT_NO_FATAL_FAILURE(send_pdf());
  const PdfOnBoard book = *pdf_on(app, teacher);
  const auto board_of = [&](const Side& s) { return app.read(v(s).classroom).board; };
  // Whether the student holds a live reading position for the PDF. A view it does not know yet
  // counts as none.
  const auto remote_reading = [&] {
    const auto& views = app.read(v(student).live_document).reading.views;
    const auto found = views.find(book.id);
    return found != views.end() && found->second.remote.has_value();
  };
  // In the order stroke, pointer, reading. Comparing the three as one value makes sure that they
  // are seen in the same poll and not one after the other.
  const auto live_on_student = [&] {
    const auto& shown = app.read(board_of(student)).previews();
    return std::tuple(!shown.strokes.empty(), !shown.pointers.empty(), remote_reading());
  };

  // The teacher's pointer over the board, a pen down on the PDF's page and a scroll of it.
  const auto board = board_of(teacher);
  const gui::Bounds at = app.read(board).bounds;
  // The driver works in window coordinates, so the board's origin is added here, while the pen
  // position below is relative to the board.
  teacher.driver->mouse_move(
      {at.origin.x + 0.7f * at.size.width, at.origin.y + 0.8f * at.size.height});
  const scene::SceneModel& m = app.read(board).model;
  const scene::Vec2 start{
      (book.first_page.position.x + book.first_page.size.x / 3) * m.zoom + m.pan.x,
      (book.first_page.position.y + book.first_page.size.y / 3) * m.zoom + m.pan.y};
  (void)pen_down(app, board, start, {start.x + 20, start.y + 6});
  // A live reading position gives way to the commit of its step, so a single scroll might be over
  // before the stroke and the pointer show. Scrolling by a little in each poll keeps a fresh step
  // under way.
  ASSERT_TRUE(until([&] {
    board.update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
      (void)b.reading().scroll_pdf(b, book.id, 0, -4, std::nullopt, cx);
    });
    return live_on_student() == std::tuple(true, true, true);
  })) << "the student never saw the teacher's stroke, pointer and reading live at once";

  // The student's class moves to the next media epoch: its very next pump shows none of them,
  // though the teacher's pen is still down.
  student.view.update(app, [](RoomView& r, RoomView::Cx& cx) {
    // The room holds its document as a shared pointer to const, so it is copied, edited and put
    // back as a new one. Anyone still holding the old document sees no change.
    Json document = r.state.document_value();
    // The epoch is a decimal string in the document, so it goes through a number and back: "42"
    // becomes "43".
    const std::uint64_t epoch = std::stoull(document["mediaPlan"]["mediaEpoch"].get<std::string>());
    document["mediaPlan"]["mediaEpoch"] = std::to_string(epoch + 1);
    r.state.document = std::make_shared<const Json>(std::move(document));
    // Pumped in the same update as the change, so neither a packet nor a newer document from the
    // service can come in between.
    r.live_pump(cx);
  });
  // No wait comes before this check, so previews that merely ran out after a while would fail it.
  EXPECT_EQ(live_on_student(), std::tuple(false, false, false)) << "(stroke, pointer, reading)";
}

TEST_F(RoomClass, TheTeachersTextAppearsLetterByLetterOnTheStudentsBoardThenAsTheSavedText) {
  ASSERT_TRUE(until([&] {
    return in_call(teacher) && in_call(student) && app.read(v(teacher).live_document).texts.enabled;
  }));
  const auto board = app.read(v(teacher).classroom).board;
  // The text tool needs the window as well as the board, so the board is updated from inside the
  // window's update. Afterwards the app runs until idle so that the effects are worked off before
  // the test looks.
  const auto on_board = [&](auto&& f) {
    (void)app.update_window(teacher.window, [&](gui::Window& w, gui::App& a) {
      board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) { f(b, w, cx); });
    });
    app.run_until_idle();
  };
  on_board([](scene::Board& b, gui::Window& w, scene::Board::Cx& cx) {
    b.model.set_tool(scene::Tool::Text);
    b.texts().tool_press(b, 500, 400, std::nullopt, w, cx);
  });
  ASSERT_TRUE(app.read(board).texts().editor()) << "the teacher's text editor did not open";
  // The box has its id as soon as the editor opens, before anything is saved. The preview and the
  // saved object are both found by it.
  const scene::Id id = app.read(board).texts().editor()->object.id;
  const auto previews = [&] {
    return app.read(app.read(v(student).classroom).board).previews().texts;
  };
  // The size is tested before the first entry is read. Asking for exactly one entry also rules out
  // a second preview for the same box.
  const auto shows = [&](const std::string& text) {
    const auto list = previews();
    return list.size() == 1 && list[0].object.id == id && list[0].author == "老师" &&
           list[0].object.as<scene::TextContent>()->text == text;
  };
  // Each typed text is the whole content so far, and it has to show before the next is typed. A
  // preview that appeared only with the final text would fail at the first.
  for (const std::string typed : {"你", "你好", "你好吗"}) {
    on_board([&](scene::Board& b, gui::Window&, scene::Board::Cx& cx) {
      cx.update(b.texts().editor()->input,
                [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& c) {
                  t.set_text(typed, c);
                });
    });
    ASSERT_TRUE(until([&] { return shows(typed); }))
        << "the student does not see \"" << typed << "\"";
    // Looks in the student's document, which has no object of this id as long as the text is
    // merely live.
    EXPECT_EQ(app.read(app.read(v(student).classroom).board).model.doc.get(id), nullptr)
        << "the text was saved before the editor closed";
  }
  EXPECT_TRUE(app.read(board).previews().texts.empty())
      << "the teacher sees a preview of its own box";
  student.driver->draw();
  shoot(student, "live-text-preview");

  on_board([](scene::Board& b, gui::Window&, scene::Board::Cx& cx) { b.texts().finish(b, cx); });
  // The object may not exist yet, so the pointer is tested before its content. The preview has to
  // be gone in the same poll in which the saved text is there.
  ASSERT_TRUE(until([&] {
    const scene::SceneObject* saved =
        app.read(app.read(v(student).classroom).board).model.doc.get(id);
    return saved && saved->as<scene::TextContent>() &&
           saved->as<scene::TextContent>()->text == "你好吗" && previews().empty();
  })) << "the saved text did not replace the preview";
}

// Live texts the student's transport carries to the teacher, built here: only a current one of
// this class for a box of its own shows, badged "学生".
TEST_F(RoomClass, TheTeacherShowsAStudentsLiveTextOnlyOfThisClassAndForItsOwnBox) {
  ASSERT_NO_FATAL_FAILURE(let_student_write());
  ASSERT_TRUE(until([&] {
    return in_call(teacher) && in_call(student) &&
           app.read(v(teacher).live_document).texts.enabled &&
           v(student).live.ink.scope.has_value();
  }));
  // The teacher's saved text, which the student may not type into.
  const auto board = app.read(v(teacher).classroom).board;
  (void)app.update_window(teacher.window, [&](gui::Window& w, gui::App& a) {
    // Opening, typing and closing happen in one update, so the text is finished when it returns.
    // The box is then the picked object, which is how the test gets its id.
    board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
      b.model.set_tool(scene::Tool::Text);
      b.texts().tool_press(b, 300, 500, std::nullopt, w, cx);
      cx.update(b.texts().editor()->input,
                [](workspace::input::TextInput& t, workspace::input::TextInput::Cx& c) {
                  t.set_text("老师的字", c);
                });
      b.texts().finish(b, cx);
    });
  });
  const scene::Id teachers = *app.read(board).model.picked;
  // The last check is about a box that belongs to someone else, so the teacher's side must know
  // the author first.
  ASSERT_TRUE(until(
      [&] { return app.read(v(teacher).live_document).object_author(teachers).has_value(); }));

  // The wait at the start made sure of the scope. Taking the session and epoch from it makes the
  // packets match this class except where a case changes them.
  const auto scope = *v(student).live.ink.scope;
  const std::uint64_t version = *own_live_version(v(student).state.participant);
  // Shared by all sends and raised each time: the refused packets get 1 to 3, the student's own
  // box 4 and the teacher's box 5. None can be turned away for being older than an earlier one.
  std::uint64_t sequence = 0;
  // Fills in a packet that would be accepted and lets change alter it last. It goes straight to
  // the student's transport, past the student's own board and editor, so the refusals are the
  // teacher's side at work.
  const auto send = [&](base::Uuid box, std::string text, auto&& change) {
    realtime::live::text_live::LiveTextPacket p;
    p.session_id = scope.session_id;
    p.media_epoch = scope.media_epoch;
    p.text_id = box;
    p.sequence = ++sequence;
    p.author_version = version;
    p.x = 100;
    p.y = 600;
    p.box_width = 300;
    p.font_size = 24;
    p.colour = 0x243449;
    p.text = std::move(text);
    change(p);
    const auto bytes = realtime::live::text_live::encode_packet(p);
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(app.read(student.view)
                    .live.transport->send(realtime::MessageKind::LiveText, false, *bytes));
  };
  using Packet = realtime::live::text_live::LiveTextPacket;
  struct Refused {
    const char* name;
    std::function<void(Packet&)> change;
  };
  // Each case alters one field and leaves the rest valid, so a refusal can be put down to that
  // field.
  const Refused refused[] = {
      {"another media epoch", [](Packet& p) { ++p.media_epoch; }},
      {"another class session", [](Packet& p) { p.session_id = base::Uuid::new_v4(); }},
      {"another participant version than the class knows", [](Packet& p) { ++p.author_version; }},
  };
  const auto shown = [&] { return app.read(board).previews().texts; };
  for (const Refused& r : refused) {
    send(base::Uuid::new_v4(), r.name, r.change);
    // There is no event to wait for when nothing should appear. Ten polls with a condition that
    // holds at once give the packet time to arrive and be wrongly shown.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(until([] { return true; }));
    EXPECT_TRUE(shown().empty()) << r.name << " was shown";
  }
  // An unchanged packet for a new box, sent the same way, does show. Without it, the refusals
  // above could just mean that nothing arrives.
  const base::Uuid own = base::Uuid::new_v4();
  send(own, "学生的字", [](Packet&) {});
  ASSERT_TRUE(until([&] { return shown().size() == 1; })) << "the student's own box is not shown";
  EXPECT_EQ(shown()[0].object.id, own);
  EXPECT_EQ(shown()[0].author, "学生");
  // Typed into the teacher's box, the newer packet is dropped and the student's own stays.
  send(teachers, "改老师的字", [](Packet&) {});
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(until([] { return true; }));
  // An ASSERT because the next line reads the first entry. One entry with the student's id means
  // the packet neither replaced that preview nor added another.
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].object.id, own) << "the student's text replaced the teacher's box";
}

TEST_F(RoomClass, WithdrawingTheStudentsBoardRightRemovesItsPreviewFromTheTeachersBoard) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  ASSERT_NO_FATAL_FAILURE(let_student_write());
  const auto board = app.read(v(student).classroom).board;
  // The pen is not lifted in this test, so the preview cannot go because of a commit.
  const scene::Id id = pen_down(app, board, {60, 60}, {90, 80});
  ASSERT_TRUE(until([&] { return previews(app, teacher, id); }));
  teacher.view.update(app, [](RoomView& r, RoomView::Cx& cx) {
    r.set_board_permission_of_first_present_student(false, cx);
  });
  // The preview goes on the teacher's first pump after its state shows the change.
  ASSERT_TRUE(until([&] {
    const Json& rows = v(teacher).state.document_value()["participants"];
    // The teacher's rows are matched with the student's own participant id, so another participant
    // without the right would not end the wait.
    const bool withdrawn = std::ranges::any_of(rows, [&](const Json& p) {
      return p["id"] == v(student).state.participant["id"] && p["canWriteBoard"] == false;
    });
    return withdrawn;
  }));
  // Exactly one pump, with no polling: the preview must go on this one and not some time later.
  app.advance_clock(kLivePumpPeriod);
  app.run_until_idle();
  EXPECT_FALSE(previews(app, teacher, id));
  EXPECT_FALSE(committed(app, teacher, id));
}

// A student the teacher lets write picks the pen from its own tool column and draws with the
// mouse: the teacher's board shows the stroke growing before the button is released, then the
// saved stroke alone.
TEST_F(RoomClass, AStudentWhoMayWriteDrawsWithItsOwnToolsAndTheTeacherSeesItLiveThenSaved) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  ASSERT_NO_FATAL_FAILURE(student_in_step());
  ASSERT_NO_FATAL_FAILURE(let_student_write());
  // The tool column is looked for first, so missing tools are reported as such and not as a click
  // that failed.
  ASSERT_TRUE(student.driver->bounds(gui::ElementId("tool-column")).has_value())
      << "the status line promises writing but the board offers no tools";
  click(student, "pen");
  const auto board = app.read(v(student).classroom).board;
  ASSERT_EQ(app.read(board).model.tool, scene::Tool::Pen);
  const gui::Bounds at = app.read(board).bounds;
  // A wave in window coordinates: spot(0) is 300 right of and 260 below the board's corner,
  // spot(40) is 540 right of it.
  const auto spot = [&](int i) {
    return gui::Point{at.origin.x + 300 + 6.0f * float(i),
                      at.origin.y + 260 + 30 * std::sin(0.3f * float(i))};
  };
  student.driver->mouse_down(spot(0));
  // The button is passed with the move, which makes it a drag. The gesture is looked at after this
  // first move.
  student.driver->mouse_move(spot(1), gui::MouseButton::Left);
  ASSERT_TRUE(std::holds_alternative<scene::gesture::Ink>(app.read(board).model.gesture))
      << "the pen went down nowhere";
  // Read while the gesture is still there. The preview and the saved stroke on both sides are
  // looked up by this id.
  const scene::Id id = std::get<scene::gesture::Ink>(app.read(board).model.gesture).id;
  int step = 1;
  // Moves one spot per poll, from spot(2) to spot(40), so the stroke is sent while it grows. The
  // wait cannot end before the last spot, even if the preview shows earlier.
  ASSERT_TRUE(until([&] {
    if (step < 40) student.driver->mouse_move(spot(++step), gui::MouseButton::Left);
    return step >= 40 && previews(app, teacher, id);
  })) << "no live stroke on the teacher's board while the button is held";
  EXPECT_FALSE(committed(app, teacher, id));
  shoot(teacher, "student-stroke-live");
  // Released where the last move ended, so letting go adds no jump to the stroke.
  student.driver->mouse_up(spot(step));
  ASSERT_TRUE(until([&] { return committed(app, teacher, id) && !previews(app, teacher, id); }))
      << "the student's saved stroke did not replace its preview";
  EXPECT_TRUE(committed(app, student, id));
  // A count above zero would mean that the stroke was saved only after a repeated request, which
  // the waits above would not notice.
  EXPECT_EQ(v(student).state.proposals_resent, 0u)
      << "the stroke was answered only when sent again";
  EXPECT_EQ(v(teacher).state.proposals_resent, 0u);
  shoot(teacher, "student-stroke-saved");
}

TEST_F(RoomClass, EachSideSeesTheOthersPointerWithItsRole) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  ASSERT_NO_FATAL_FAILURE(let_student_write());
  auto board_of = [&](const Side& s) { return app.read(v(s).classroom).board; };
  // The mouse over a side's board at a fraction of it, with the tool in hand.
  auto point_at = [&](Side& s, float fx, float fy, scene::Tool tool) {
    board_of(s).update(app, [&](scene::Board& b, scene::Board::Cx& cx) {
      b.model.set_tool(tool);
      cx.notify();
    });
    const gui::Bounds at = app.read(board_of(s)).bounds;
    s.driver->mouse_move({at.origin.x + fx * at.size.width, at.origin.y + fy * at.size.height});
    s.driver->draw();
  };
  // Copies the marks, so a result is a snapshot, and the waits below call this again in each poll.
  auto marks = [&](const Side& s) { return app.read(board_of(s)).previews().pointers; };
  auto own = [&](const Side& s) { return app.read(board_of(s)).input().pointer; };
  point_at(teacher, 0.5f, 0.4f, scene::Tool::Pen);
  // The two sides hold different tools, so the eraser flag each one sees must come from the
  // other's pointer and not from its own tool.
  point_at(student, 0.6f, 0.5f, scene::Tool::Eraser);
  ASSERT_TRUE(until([&] { return marks(student).size() == 1 && marks(teacher).size() == 1; }));
  ASSERT_TRUE(own(teacher));
  EXPECT_EQ(marks(student)[0].name, "老师");
  // Compared exactly: the sender's float has to arrive unchanged.
  EXPECT_EQ(marks(student)[0].x, own(teacher)->x);
  EXPECT_FALSE(marks(student)[0].eraser);
  EXPECT_EQ(marks(teacher)[0].name, "学生");
  EXPECT_TRUE(marks(teacher)[0].eraser);

  // Moving shows the new place; a pointer off the board goes out hidden and the mark goes.
  point_at(teacher, 0.3f, 0.3f, scene::Tool::Pen);
  // Kept before the wait, and then awaited as an exact value, so a mark still at the old place
  // does not count.
  const float moved = own(teacher)->x;
  ASSERT_TRUE(until([&] { return !marks(student).empty() && marks(student)[0].x == moved; }));
  teacher.driver->mouse_move({1, 1});
  ASSERT_TRUE(until([&] { return marks(student).empty(); }));
}

// A transport in a given state that carries a stream only when told.
class StateTransport final : public realtime::EventTransport {
 public:
  // The two properties are set apart from each other, so a test can have a connected transport
  // without the stream as well as a connecting one with it.
  StateTransport(realtime::TransportState state, bool carries) : state_(state), carries_(carries) {}
  realtime::TransportState state() override { return state_; }
  std::optional<std::size_t> limits(realtime::MessageKind, bool) override {
    // An empty limit is how a transport says that it does not carry a kind of message. Any kind
    // and either reliability gets the same answer here.
    return carries_ ? std::optional<std::size_t>(910) : std::nullopt;
  }
  std::expected<void, realtime::SendError> send(realtime::MessageKind, bool,
                                                std::span<const std::uint8_t>) override {
    return {};
  }
  std::optional<realtime::RelayMessage> receive(realtime::MessageKind) override {
    return std::nullopt;
  }
  void set_enabled(bool) override {}
  void update_relay(const realtime::RelayEndpoint&) override {}

 private:
  realtime::TransportState state_;
  bool carries_;
};

TEST_F(RoomClass, TheLiveChannelOpensOnlyOverThisRoomsConnectedCall) {
  ASSERT_TRUE(until([&] { return in_call(teacher) && in_call(student); }));
  const RoomView& view = v(teacher);
  const auto& media = app.read(teacher.media);
  const auto connected =
      std::make_shared<StateTransport>(realtime::TransportState::Connected, true);
  using Edit = std::function<void(Json & document)>;
  // One attempt to open the channel: an edit to a copy of the room's document, the call id and
  // transport to try, and whether a channel should result.
  struct Case {
    const char* name;
    Edit edit;
    std::string call_id;
    std::shared_ptr<realtime::EventTransport> transport;
    bool opens;
  };
  // Builds an edit that sets one field of the media plan. The value is captured by copy, because
  // the edit runs long after this call has returned.
  const auto plan = [](const char* key, Json value) {
    return Edit([key, value](Json& d) { d["mediaPlan"][key] = value; });
  };
  const Edit none = [](Json&) {};
  // The first row is the plain case that opens, and the others depart from it in one respect each,
  // so a wrong result points at its cause. 18446744073709551616 is one more than the largest
  // 64-bit value, and the 7 is refused for being a JSON number where a string is expected.
  const Case cases[] = {
      {"this room's call", none, view.call_id, connected, true},
      {"an epoch with a plus sign", plan("mediaEpoch", "+42"), view.call_id, connected, true},
      {"ended", [](Json& d) { d["session"]["status"] = "ended"; }, view.call_id, connected, false},
      {"another call", none, view.call_id + "-other", connected, false},
      {"another provider", plan("provider", "janus"), view.call_id, connected, false},
      {"another provider room", plan("providerRoomId", "room_other"), view.call_id, connected,
       false},
      {"a session id that is no uuid", [](Json& d) { d["session"]["id"] = "class-1"; },
       view.call_id, connected, false},
      {"an epoch that is no number", plan("mediaEpoch", "8e09830c"), view.call_id, connected,
       false},
      {"an epoch beyond 64 bits", plan("mediaEpoch", "18446744073709551616"), view.call_id,
       connected, false},
      {"an epoch as a number", plan("mediaEpoch", 7), view.call_id, connected, false},
      {"a transport still connecting", none, view.call_id,
       std::make_shared<StateTransport>(realtime::TransportState::Connecting, true), false},
      {"a transport without the stream", none, view.call_id,
       std::make_shared<StateTransport>(realtime::TransportState::Connected, false), false},
  };
  for (const Case& c : cases) {
    // A copy for each case. Since the copied state still shares its document, the JSON is copied
    // as well before the edit, and neither the view nor the next case sees the change.
    control::room::RoomState state = view.state;
    Json document = state.document_value();
    c.edit(document);
    state.document = std::make_shared<const Json>(std::move(document));
    const auto channel =
        live_channel_for(state, media, c.call_id, c.transport, realtime::MessageKind::LiveInk);
    EXPECT_EQ(channel.has_value(), c.opens) << c.name;
    // The name is a plain char pointer, so it is wrapped in a string_view to compare the text and
    // not the address. "+42" has to be read as 42.
    if (channel && std::string_view(c.name) == "an epoch with a plus sign") {
      EXPECT_EQ(channel->scope.media_epoch, 42u);
    }
  }
  // Whether the room was joined is not part of the document, so no edit in the table can express
  // it. All else is as in the first case.
  control::room::RoomState left = view.state;
  left.joined = false;
  EXPECT_FALSE(
      live_channel_for(left, media, view.call_id, connected, realtime::MessageKind::LiveInk))
      << "not joined";
}

}  // namespace
}  // namespace room::testing
