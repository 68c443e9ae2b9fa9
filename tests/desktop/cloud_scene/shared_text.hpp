#pragma once
// The two shared board views of the ink fixture, with texts typed through each board's text tool
// and the document's text records read back.
#include <optional>
#include <string>
#include <vector>

#include "desktop/workspace/input/text_input.hpp"
#include "shared_ink.hpp"

namespace cloud_scene::testing {

class SharedText : public SharedInk {
 protected:
  // Opens the side's text tool at (x, y) or on `hit`, types `text` and finishes, as a user does.
  void type(Side& side, float x, float y, std::optional<Uuid> hit, const std::string& text) {
    (void)app.update_window(side.window, [&](gui::Window& w, gui::App& a) {
      side.board.update(a, [&](scene::Board& b, scene::Board::Cx& cx) {
        b.texts().tool_press(b, x, y, hit, w, cx);
        ASSERT_TRUE(b.texts().editor()) << b.notice;
        cx.update(b.texts().editor()->input,
                  [&](workspace::input::TextInput& t, workspace::input::TextInput::Cx& c) {
                    t.set_text(text, c);
                  });
        b.texts().finish(b, cx);
      });
    });
    app.run_until_idle(std::chrono::milliseconds(20));  // a save in flight waits for the pump
  }
  Uuid write(Side& side, float x, float y, const std::string& text) {
    type(side, x, y, std::nullopt, text);
    return *app.read(side.board).model.picked;
  }
  void edit(Side& side, const Uuid& id, const std::string& text) {
    const auto* o = app.read(side.board).model.doc.get(id);
    ASSERT_TRUE(o);
    type(side, o->frame.position.x + 2, o->frame.position.y + 2, id, text);
  }
  std::optional<std::string> text_on(const Side& side, const Uuid& id) {
    const auto* o = app.read(side.board).model.doc.get(id);
    const auto* t = o ? o->as<scene::TextContent>() : nullptr;
    return t ? std::optional(t->text) : std::nullopt;
  }
  // The text records of the side's copy of the shared document.
  std::vector<Json> document_texts(const Side& side) {
    const Json& list = member(side.room->state().scene_value(), "texts");
    return list.is_array() ? std::vector<Json>(list.begin(), list.end()) : std::vector<Json>{};
  }
  std::optional<Json> in_document(const Side& side, const Uuid& id) {
    for (const Json& t : document_texts(side))
      if (member(t, "id") == id.to_string()) return t;
    return std::nullopt;
  }
  bool texts_settled(const Side& side) {
    const CloudScene& s = app.read(side.scene);
    return s.texts.pending.empty() && !s.texts.saving && s.texts.failure.empty();
  }
  std::string text_debug(const Side& side) {
    return base::json::dump(app.read(side.scene).text_status_json());
  }
  // Submits from the test, as another window of the same participant would.
  std::expected<Json, std::string> submit_from(Side& side, const std::string& path, Json body) {
    std::atomic<bool> answered{false};
    std::expected<Json, std::string> answer = std::unexpected(std::string("no answer"));
    std::thread worker([&] {
      answer = control::scene::submit(*side.room->handle(), path, std::move(body));
      answered = true;
    });
    EXPECT_TRUE(until([&] { return answered.load(); }));
    worker.join();
    return answer;
  }
};

}  // namespace cloud_scene::testing
