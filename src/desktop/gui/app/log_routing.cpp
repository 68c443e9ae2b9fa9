/*
 * Feeds Qt's messages into the process logger: once the handler is installed, it turns each
 * message type into a log level and writes the text.
 */
#include "desktop/gui/app/log_routing.hpp"

#include <QString>
#include <QtGlobal>

#include "core/base/log.hpp"

namespace gui::inline app {
namespace {
void handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  using base::log::Level;
  Level level = Level::debug;
  switch (type) {
    case QtDebugMsg:
      level = Level::debug;
      break;
    case QtInfoMsg:
      level = Level::info;
      break;
    case QtWarningMsg:
      level = Level::warn;
      break;
    case QtCriticalMsg:
    case QtFatalMsg:
      level = Level::error;
      break;
  }
  // Checked first so that a filtered message skips the string conversion.
  if (!base::log::enabled(level, "gui::qt")) return;
  base::log::write(level, "gui::qt", message.toStdString());
}
}  // namespace

void route_qt_messages_to_log() {
  // Replaces the handler for the whole process.
  qInstallMessageHandler(handler);
}

}  // namespace gui::inline app
