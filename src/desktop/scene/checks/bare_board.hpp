#pragma once
// The board checks' window content: a bare board (no class, no service) beside a new media
// session that the checks read (and the realtime smoke joins).
#include "desktop/call_session/media_session.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace scene::checks {

struct BareBoard {
  gui::Entity<call_session::MediaSession> media;
  gui::Entity<Board> board;
};

inline BareBoard new_bare_board(gui::App& app) {
  auto media = app.new_entity<call_session::MediaSession>(
      [](call_session::MediaSession::Cx& cx) { return call_session::MediaSession(cx); });
  return {media, app.new_entity<Board>([](Board::Cx& cx) { return Board(cx); })};
}

}  // namespace scene::checks
