#pragma once
// The board checks' window content: a bare board (no class, no service) beside a new media
// session that the checks read (and the realtime smoke joins).
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"
#include "desktop/scene/media/media_session.hpp"

namespace scene::checks {

struct BareBoard {
  gui::Entity<media::MediaSession> media;
  gui::Entity<Board> board;
};

inline BareBoard new_bare_board(gui::App& app) {
  auto media = app.new_entity<media::MediaSession>(
      [](media::MediaSession::Cx& cx) { return media::MediaSession(cx); });
  return {media, app.new_entity<Board>([](Board::Cx& cx) { return Board(cx); })};
}

}  // namespace scene::checks
