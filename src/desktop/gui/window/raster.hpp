#pragma once
// Heavy rasters (ink tiles, big pictures) drawn off the UI thread: the closure paints into a
// fresh transparent image on a background thread and the task hands the image to the UI thread,
// ready for `img` or paint_image. QPainter on a QImage is safe on any thread.
#include <QImage>
#include <QPainter>
#include <functional>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/app/task.hpp"
#include "desktop/gui/window/image.hpp"

namespace gui::inline window {

// width and height in device pixels; an empty size gives a null image.
inline Task<Image> rasterize(App& app, int width, int height, std::function<void(QPainter&)> draw) {
  return app.background().spawn([width, height, draw = std::move(draw)]() -> Image {
    if (width <= 0 || height <= 0) return nullptr;
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
      QPainter p(&out);
      p.setRenderHint(QPainter::Antialiasing, true);
      draw(p);
    }
    return ImageData::from_qimage(std::move(out));
  });
}

}  // namespace gui::inline window
