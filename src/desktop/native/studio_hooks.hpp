#pragma once
// The studio test window's native scene hooks: where a native layer would place the call
// pictures (slot 0) or the embedded video and page (slot 1), switch the shown scene, start the
// video and go back a page. This platform draws those with the window itself, so they do nothing.
#include <cstdint>

namespace native {

void studio_place_view(void* host, std::uint32_t slot, double x, double y, double width,
                       double height);
void studio_show_scene(void* host, int scene);
void studio_play_video(void* host, int from_ms);
void studio_page_back(void* host, int steps);

}  // namespace native
