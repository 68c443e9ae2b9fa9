#pragma once
// An ended class's board, read-only: the document its class left on the service, shown on a
// board of its own with the shared board view's reading of it (ink, texts, pictures fetched as a
// live class fetches them), with no tools, no room and nothing sent.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"
#include "core/control/held_board.hpp"
#include "core/control/room/held_document.hpp"
#include "desktop/cloud_scene/cloud_scene.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace held_board {

inline constexpr std::string_view kLoadingText = "正在读取这节课的板书…";
inline constexpr std::string_view kReadOnlyBadge = "已下课 · 只读";

class HeldBoardView {
 public:
  using Cx = gui::Context<HeldBoardView>;

  // Starts reading the lesson's held board at once.
  static HeldBoardView make(control::ControlClient client, std::string tenant,
                            std::string lesson_id, std::string title, Cx& cx);

  gui::AnyElement render(gui::Window& window, Cx& cx);
  // The service's answer onto the board, or its reason onto the view.
  void show(std::expected<control::HeldBoard, std::string> answer, Cx& cx);

  std::string lesson_id;
  std::string title;
  gui::Entity<scene::Board> board;
  gui::Entity<cloud_scene::CloudScene> document;
  // The held document the board reads from; none until it came.
  std::shared_ptr<control::room::HeldDocument> held;
  std::optional<std::string> failure;

 private:
  HeldBoardView(control::ControlClient client, std::string tenant, std::string lesson_id,
                std::string title, gui::Entity<scene::Board> board,
                gui::Entity<cloud_scene::CloudScene> document)
      : lesson_id(std::move(lesson_id)),
        title(std::move(title)),
        board(std::move(board)),
        document(std::move(document)),
        client_(std::move(client)),
        tenant_(std::move(tenant)) {}
  control::ControlClient client_;
  std::string tenant_;
  gui::Task<void> fetch_;
};

// The view in a window of its own: 1100 × 760, "{title} · 板书 · PeluClass". None when no window
// could be made.
std::optional<gui::AnyWindowHandle> open_held_board_window(gui::App& app,
                                                           const gui::Entity<HeldBoardView>& view);

}  // namespace held_board
