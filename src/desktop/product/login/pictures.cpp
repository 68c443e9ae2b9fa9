/*
 * Turns built-in assets into fixed-size picture elements, keeping the decoded images in a cache
 * that lives as long as the process. An SVG is rasterized for each size asked for, while other
 * formats are decoded once at their own size and scaled by the element.
 */
#include "desktop/product/login/pictures.hpp"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "desktop/gui/app/assets.hpp"

namespace product::login {

namespace {

gui::Image decode(std::string_view bytes, bool svg, int w, int h) {
  const QByteArray data(bytes.data(), qsizetype(bytes.size()));
  if (!svg) {
    QImage image;
    if (!image.loadFromData(data)) return {};
    return gui::ImageData::from_qimage(std::move(image));
  }
  QSvgRenderer renderer(data);
  if (!renderer.isValid()) return {};
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Fills the whole target while keeping proportions, so what overhangs is cut off.
  renderer.setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
  renderer.render(&painter);
  // Painting must end before the image is moved away.
  painter.end();
  return gui::ImageData::from_qimage(std::move(image));
}

}  // namespace

gui::AnyElement picture(gui::App& app, std::string_view name, float w, float h) {
  using gui::px;
  const bool svg = name.ends_with(".svg");
  // At least 1 pixel each way, because a QImage of zero size is null.
  const int pw = std::max(1, int(std::lround(w * 2))), ph = std::max(1, int(std::lround(h * 2)));
  // Sizes change with the window; a picture keeps the few sizes it was asked for.
  static std::map<std::tuple<std::string, int, int>, gui::Image> cache;
  // Raster pictures share one entry under size 0, as decoding ignores the size.
  auto key = std::make_tuple(std::string(name), svg ? pw : 0, svg ? ph : 0);
  auto found = cache.find(key);
  if (found == cache.end()) {
    gui::Image image = decode(app.assets().load(name), svg, pw, ph);
    // A missing picture is looked for again: the asset source may be installed later.
    if (!image) return gui::into_element(gui::div().w(px(w)).h(px(h)).flex_shrink_0());
    // Cleared before the insert, so `found` refers to an entry that remains.
    if (cache.size() > 64) cache.clear();
    found = cache.emplace(key, std::move(image)).first;
  }
  return gui::into_element(gui::img(found->second).w(px(w)).h(px(h)).flex_shrink_0());
}

}  // namespace product::login
