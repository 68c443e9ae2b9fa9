#include "desktop/gui/app/assets.hpp"

#include <QFile>
#include <QString>

namespace gui::inline app {
namespace {
std::optional<std::string> read_file(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = f.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
// Asset names are relative; a name that climbs out of the root is refused.
bool safe_relative(std::string_view path) {
  return !path.empty() && path.front() != '/' && path.find("..") == std::string_view::npos;
}
}  // namespace

std::optional<std::string> ResourceAssets::load(std::string_view path) const {
  if (!safe_relative(path)) return std::nullopt;
  return read_file(QString::fromStdString(prefix_ + "/" + std::string(path)));
}

std::optional<std::string> DirectoryAssets::load(std::string_view path) const {
  if (!safe_relative(path)) return std::nullopt;
  return read_file(QString::fromStdString(root_ + "/" + std::string(path)));
}

}  // namespace gui::inline app
