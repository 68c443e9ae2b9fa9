#pragma once
// The ids the live-ink tests share: one class session and a few strokes and eraser passes.
#include <vector>

#include "desktop/workspace/room/live/remote_ink.hpp"

namespace live_ids {

namespace wl = workspace::room::live;
using realtime::live::PointXY;
using realtime::live::erase_live::LiveErasePacket;
using realtime::live::ink_live::LiveInkPacket;

inline const base::Uuid kSession = *base::Uuid::parse("11111111-2222-4333-8444-555555555555");
inline const base::Uuid kStrokeA = *base::Uuid::parse("aaaaaaaa-2222-4333-8444-555555555555");
inline const base::Uuid kStrokeB = *base::Uuid::parse("bbbbbbbb-2222-4333-8444-555555555555");
inline const base::Uuid kStrokeC = *base::Uuid::parse("cccccccc-2222-4333-8444-555555555555");

}  // namespace live_ids
