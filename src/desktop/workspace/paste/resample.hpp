#pragma once
// Picture scaling with the Catmull-Rom cubic filter (Qt's smooth scaling is bilinear).
#include <QImage>
#include <QSize>

namespace workspace::paste {

// The size that fits `size` into a square of `side`, proportions kept, rounded; a size that
// already fits is returned unchanged.
QSize fit_within(QSize size, int side);

// `image` scaled to `size` (both sides at least 1). Colours are filtered premultiplied by alpha,
// so transparent pixels lend no colour to their neighbours. The result is ARGB32 premultiplied,
// or RGB32 for a picture without alpha.
QImage resample_catmull_rom(const QImage& image, QSize size);

}  // namespace workspace::paste
