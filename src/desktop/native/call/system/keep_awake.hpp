#pragma once
// Keeps the display and the machine awake while a class runs: the desktop's screen-saver
// inhibit (org.freedesktop.ScreenSaver on the session bus) and logind's idle and sleep lock on
// the system bus. Either may be missing; then that part does nothing.
namespace native::call::system {

// On: takes both locks once; off: gives back what it holds. Thread-safe; blocks for at most a
// second per bus.
void keep_awake(bool on);

}  // namespace native::call::system
