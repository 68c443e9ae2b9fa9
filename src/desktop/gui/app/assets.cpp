/*
 * Serves files below a root folder, keeping the bytes of each one read in a map from which the
 * returned views borrow.
 */
#include "desktop/gui/app/assets.hpp"

#include <QDir>
#include <QFile>
#include <QString>

namespace gui::inline app {
namespace {
// Asset names are relative; a name that climbs out of the root is refused.
bool safe_relative(std::string_view path) {
  // The test is purely textual, so a name like "a..b.svg" is refused too.
  return !path.empty() && path.front() != '/' && path.find("..") == std::string_view::npos;
}
}  // namespace

std::string_view DirectoryAssets::load(std::string_view path) const {
  if (!safe_relative(path)) return {};
  std::lock_guard lock(mutex_);
  if (auto it = read_.find(path); it != read_.end()) return it->second;
  QFile f(QString::fromStdString(root_ + "/" + std::string(path)));
  // A failed open is not remembered; the next call tries again.
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  // Map nodes do not move, so later insertions leave earlier views valid.
  return read_.emplace(std::string(path), std::string(bytes.constData(), bytes.size()))
      .first->second;
}

std::vector<std::string> DirectoryAssets::list(std::string_view path) const {
  // An empty path lists the root itself.
  if (!path.empty() && !safe_relative(path)) return {};
  std::vector<std::string> names;
  const QDir dir(QString::fromStdString(root_ + "/" + std::string(path)));
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
    names.push_back(name.toStdString());
  return names;
}

}  // namespace gui::inline app
