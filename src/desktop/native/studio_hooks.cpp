/*
 * Defines the scene calls with empty bodies; they ignore their arguments, so a null host is fine.
 */
#include "desktop/native/studio_hooks.hpp"

namespace native {

void studio_place_view(void*, std::uint32_t, double, double, double, double) {}
void studio_show_scene(void*, int) {}
void studio_play_video(void*, int) {}
void studio_page_back(void*, int) {}

}  // namespace native
