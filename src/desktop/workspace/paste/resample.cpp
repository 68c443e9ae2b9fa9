#include "desktop/workspace/paste/resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace workspace::paste {

namespace {

// Catmull-Rom: the cubic convolution kernel with a = -0.5, support 2.
float catmull_rom(float x) {
  x = std::fabs(x);
  if (x < 1.0f) return (1.5f * x - 2.5f) * x * x + 1.0f;
  if (x < 2.0f) return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
  return 0.0f;
}

// For each output position: the first source index and its normalised weights. When shrinking,
// the kernel is widened by the scale so every source pixel contributes.
struct Taps {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<float> weights;  // `width` per output position
  int width = 0;
};

Taps make_taps(int in, int out) {
  const double scale = static_cast<double>(out) / in;
  const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
  const double support = 2.0 * stretch;
  Taps taps;
  taps.width = static_cast<int>(std::ceil(support)) * 2 + 1;
  taps.first.resize(static_cast<std::size_t>(out));
  taps.count.resize(static_cast<std::size_t>(out));
  taps.weights.assign(static_cast<std::size_t>(out) * static_cast<std::size_t>(taps.width), 0.0f);
  for (int o = 0; o < out; ++o) {
    const double centre = (o + 0.5) / scale - 0.5;
    const int lo = std::max(0, static_cast<int>(std::floor(centre - support)) + 1);
    const int hi = std::min(in - 1, static_cast<int>(std::ceil(centre + support)) - 1);
    float* w = &taps.weights[static_cast<std::size_t>(o) * static_cast<std::size_t>(taps.width)];
    float sum = 0.0f;
    int n = 0;
    for (int i = lo; i <= hi && n < taps.width; ++i, ++n) {
      w[n] = catmull_rom(static_cast<float>((i - centre) / stretch));
      sum += w[n];
    }
    if (n == 0) {  // a source one pixel wide: take it
      w[0] = 1.0f;
      n = 1;
      sum = 1.0f;
    }
    for (int k = 0; k < n; ++k) w[k] /= sum;
    taps.first[static_cast<std::size_t>(o)] = n == 0 ? 0 : std::min(lo, in - 1);
    taps.count[static_cast<std::size_t>(o)] = n;
  }
  return taps;
}

std::uint8_t to_byte(float v) {
  // Clamped first, so the cast cannot overflow; +0.5 rounds the non-negative value.
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// Runs body(first, last) over [0, count) in a few slices on threads of their own; the picture's
// rows are independent in each pass.
template <class F>
void in_slices(int count, F body) {
  const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  const int per = (count + threads - 1) / threads;
  std::vector<std::jthread> running;
  for (int first = per; first < count; first += per)
    running.emplace_back(
        [&body, first, last = std::min(count, first + per)] { body(first, last); });
  body(0, std::min(count, per));
}

}  // namespace

QSize fit_within(QSize size, int side) {
  const int larger = std::max(size.width(), size.height());
  if (larger <= side) return size;
  const double f = static_cast<double>(side) / larger;
  return {std::max(1, static_cast<int>(std::lround(size.width() * f))),
          std::max(1, static_cast<int>(std::lround(size.height() * f)))};
}

QImage resample_catmull_rom(const QImage& image, QSize size) {
  // RGB32 is already premultiplied ARGB with an opaque alpha: read as it is.
  const QImage src = image.format() == QImage::Format_RGB32
                         ? image
                         : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int sw = src.width(), sh = src.height();
  const int dw = size.width(), dh = size.height();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return {};
  const Taps across = make_taps(sw, dw);
  const Taps down = make_taps(sh, dh);

  // Rows first into floats (four channels, premultiplied), then columns into bytes.
  std::vector<float> middle(static_cast<std::size_t>(dw) * static_cast<std::size_t>(sh) * 4);
  in_slices(sh, [&](int from, int to) {
    std::vector<float> unpacked(static_cast<std::size_t>(sw) * 4);
    for (int y = from; y < to; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
      for (int x = 0; x < sw; ++x) {
        const std::uint32_t p = row[x];
        float* u = &unpacked[static_cast<std::size_t>(x) * 4];
        u[0] = static_cast<float>(p >> 24);
        u[1] = static_cast<float>((p >> 16) & 0xff);
        u[2] = static_cast<float>((p >> 8) & 0xff);
        u[3] = static_cast<float>(p & 0xff);
      }
      float* out = &middle[static_cast<std::size_t>(y) * static_cast<std::size_t>(dw) * 4];
      for (int x = 0; x < dw; ++x) {
        const float* w =
            &across.weights[static_cast<std::size_t>(x) * static_cast<std::size_t>(across.width)];
        const float* in =
            &unpacked[static_cast<std::size_t>(across.first[static_cast<std::size_t>(x)]) * 4];
        const int n = across.count[static_cast<std::size_t>(x)];
        float acc[4] = {0, 0, 0, 0};
        for (int k = 0; k < n; ++k)
          for (int c = 0; c < 4; ++c) acc[c] += w[k] * in[k * 4 + c];
        for (int c = 0; c < 4; ++c) out[x * 4 + c] = acc[c];
      }
    }
  });

  // An opaque picture stays opaque, so its PNG is written without an alpha channel.
  QImage result(
      dw, dh, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (result.isNull()) return {};
  uchar* const bits = result.bits();  // detached once, before the slices write their rows
  const auto stride = static_cast<std::size_t>(result.bytesPerLine());
  in_slices(dh, [&](int from, int to) {
    std::vector<float> sums(static_cast<std::size_t>(dw) * 4);
    for (int y = from; y < to; ++y) {
      const float* w =
          &down.weights[static_cast<std::size_t>(y) * static_cast<std::size_t>(down.width)];
      const int first = down.first[static_cast<std::size_t>(y)];
      const int n = down.count[static_cast<std::size_t>(y)];
      std::fill(sums.begin(), sums.end(), 0.0f);
      for (int k = 0; k < n; ++k) {
        const float* in =
            &middle[static_cast<std::size_t>(first + k) * static_cast<std::size_t>(dw) * 4];
        const float wk = w[k];
        for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += wk * in[i];
      }
      auto* out = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(y) * stride);
      for (int x = 0; x < dw; ++x) {
        // The cubic overshoots: alpha clamped first, colours kept within it (premultiplied).
        const float* v = &sums[static_cast<std::size_t>(x) * 4];
        const std::uint8_t a = to_byte(v[0]);
        const auto channel = [&](int c) { return std::uint32_t{std::min(to_byte(v[c]), a)}; };
        out[x] = (std::uint32_t{a} << 24) | (channel(1) << 16) | (channel(2) << 8) | channel(3);
      }
    }
  });
  return result;
}

}  // namespace workspace::paste
