#pragma once
// Qt's own messages go to the process logger (core's base::log) under the target "gui::qt", like
// the framework's records ("gui::..."). The App installs this once.
namespace gui::inline app {

void route_qt_messages_to_log();

}  // namespace gui::inline app
