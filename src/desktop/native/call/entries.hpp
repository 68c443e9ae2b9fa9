#pragma once
// How the flat entries find their engine and clock.
#include <cstdint>
#include <functional>

#include "core/base/clock.hpp"
#include "desktop/native/call/host.hpp"

namespace native::call {

// The engine that hosts made by wexa_rtc_create_host use; set once at start-up.
void set_sdk_factory(SdkFactory factory);
SdkFactory sdk_factory();

// How "windowVisible" reads a host's main window; without a probe a window handle counts as
// shown.
void set_window_probe(std::function<bool(std::intptr_t)> probe);
bool window_visible(std::intptr_t window);

// A host over a given engine and clock, destroyed with wexa_rtc_destroy_host.
Host* create_host(std::intptr_t window, SdkFactory factory, const base::Clock& clock);

}  // namespace native::call
