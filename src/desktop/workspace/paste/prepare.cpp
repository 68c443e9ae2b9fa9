/*
 * Turns a paste payload into the path of a file to send, or a message for the user. A copied file
 * keeps its own path unless its format needs conversion; a clipboard picture is saved as it came
 * when it is a small enough PNG or JPEG, and converted otherwise. Conversion decodes within
 * limits, shrinks, encodes and saves through save_pasted_bytes. The context carries the folder and
 * the time through all steps, so no state is shared between calls.
 */
#include "desktop/workspace/paste/prepare.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include "core/base/fd.hpp"
#include "core/base/local_calendar.hpp"
#include "desktop/workspace/paste/paste_folder.hpp"
#include "desktop/workspace/paste/picture_format.hpp"
#include "desktop/workspace/paste/resample.hpp"

namespace workspace::paste {

namespace fs = std::filesystem;

namespace {

// Returns the error alone, so it converts to an std::expected of any value type used here.
std::unexpected<std::string> fail(std::string_view message) {
  return std::unexpected(std::string(message));
}

// A picture to convert: its bytes as a file of `format` (a bitmap gets a file header first).
struct Picture {
  std::string name;
  QByteArray bytes;
  QByteArray format;  // Qt's name for the reader; empty to let it decide from the content
  // When set, convert skips the PNG attempt and writes JPEG directly.
  bool from_jpeg = false;
};

QByteArray qt_format(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png:
      return "png";
    case PictureFormat::Jpeg:
      return "jpeg";
    case PictureFormat::Gif:
      return "gif";
    case PictureFormat::WebP:
      return "webp";
    case PictureFormat::Tiff:
      return "tiff";
    case PictureFormat::Bmp:
      return "bmp";
    // An empty name makes LimitedReader set no format, leaving the choice to Qt.
    default:
      return {};
  }
}

// A reader over the bytes that refuses more than the decoding limits.
struct LimitedReader {
  // Declared before the reader so that it is destroyed after it: the reader holds a pointer to
  // this buffer.
  QBuffer buffer;
  QImageReader reader;
  LimitedReader(const QByteArray& bytes, const QByteArray& format) {
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    if (!format.isEmpty()) reader.setFormat(format);
    // Qt takes this limit in megabytes, so kDecodeBytes becomes 256.
    reader.setAllocationLimit(static_cast<int>(kDecodeBytes / (1024 * 1024)));
  }
};

// Counts four bytes per pixel, in 64 bits so the product cannot overflow. 16384 × 4096 is exactly
// 256 MiB and passes; 16384 × 16384 fails although each side is allowed.
bool within_limits(QSize size) {
  return size.width() > 0 && size.height() > 0 && size.width() <= kDecodeSide &&
         size.height() <= kDecodeSide &&
         static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) * 4 <=
             kDecodeBytes;
}

std::expected<QImage, std::string> decode(const Picture& picture) {
  LimitedReader limited(picture.bytes, picture.format);
  // The header's size is checked before any pixel is decoded.
  const QSize size = limited.reader.size();
  if (size.isValid() && !within_limits(size)) return fail(kTooLarge);
  QImage image = limited.reader.read();
  // Checked again on the decoded image, because a header that gave no valid size passed the test
  // above. A failed decode shares the message for oversized pictures.
  if (image.isNull() || !within_limits(image.size())) return fail(kTooLarge);
  return image;
}

// A negative quality leaves the writer's default in place.
std::expected<QByteArray, std::string> encode(const QImage& image, const char* format,
                                              int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(image)) return fail(kNotConverted);
  return out;
}

}  // namespace

QImage over_white(const QImage& image) {
  // This format is not premultiplied and stores R, G, B, A in byte order, which the formula and
  // the indexes below rely on.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  QImage rgb(rgba.width(), rgba.height(), QImage::Format_RGB888);
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* in = rgba.constScanLine(y);
    uchar* out = rgb.scanLine(y);
    for (int x = 0; x < rgba.width(); ++x) {
      // Alpha 0 gives white and 255 keeps the colour. A channel of 100 at alpha 128 gives (12800 +
      // 32385) / 255 = 177.
      const unsigned a = in[x * 4 + 3];
      for (int c = 0; c < 3; ++c)
        out[x * 3 + c] = static_cast<uchar>((in[x * 4 + c] * a + (255 - a) * 255) / 255);
    }
  }
  return rgb;
}

namespace {

// Whatever went wrong with the folder or the file, the user gets the one message kNotSaved.
std::expected<fs::path, std::string> save(const std::string& name, std::string_view extension,
                                          const QByteArray& bytes, const PrepareContext& context) {
  auto saved = save_pasted_bytes(
      context.paste_root, name + "." + std::string(extension),
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), context.now);
  if (!saved) return fail(kNotSaved);
  return *saved;
}

std::expected<fs::path, std::string> convert(const Picture& picture,
                                             const PrepareContext& context) {
  auto decoded = decode(picture);
  if (!decoded) return std::unexpected(decoded.error());
  QImage image = std::move(*decoded);
  // Only a picture with a side above 4096 is resampled: 8192 × 2048 becomes 4096 × 1024.
  if (const QSize fitted = fit_within(image.size(), kKeptSide); fitted != image.size())
    image = resample_catmull_rom(image, fitted);
  // Resampling returns a null image when its result cannot be allocated.
  if (image.isNull()) return fail(kTooLarge);
  // PNG is tried first because it loses nothing and keeps transparency. Above kKeptBytes the
  // picture becomes a JPEG, which has no alpha channel and is therefore laid over white first. The
  // JPEG is saved whatever its size.
  if (!picture.from_jpeg) {
    auto png = encode(image, "png", -1);
    if (!png) return std::unexpected(png.error());
    if (static_cast<std::size_t>(png->size()) <= kKeptBytes)
      return save(picture.name, "png", *png, context);
  }
  auto jpeg = encode(over_white(image), "jpeg", kJpegQuality);
  if (!jpeg) return std::unexpected(jpeg.error());
  return save(picture.name, "jpg", *jpeg, context);
}

// The caller must make sure that four bytes exist at `at`. Going through uint8_t keeps bytes from
// 0x80 up from being sign-extended into the higher bits.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
  return v;
}
std::uint16_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// A device-independent bitmap made a BMP file: the 14-byte file header in front, its pixel
// offset after the information header, the colour masks and the palette.
std::optional<QByteArray> bitmap_as_bmp(std::string_view dib) {
  // Twelve bytes cover every read of the core header below; the longer header has its own size
  // test.
  if (dib.size() < 12) return std::nullopt;
  const std::uint32_t header = le32(dib, 0);
  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = 0, colours = 0;
  if (header == 12) {  // the old core header: 16-bit sides
    width = le16(dib, 4);
    height = le16(dib, 6);
    bits = le16(dib, 10);
  } else if (header >= 40 && dib.size() >= 40) {
    width = static_cast<std::int32_t>(le32(dib, 4));
    height = static_cast<std::int32_t>(le32(dib, 8));
    bits = le16(dib, 14);
    compression = le32(dib, 16);
    colours = le32(dib, 32);
  } else {
    return std::nullopt;
  }
  // Only the local copy changes sign, for the range check; the header is copied as it is. In 64
  // bits even the smallest 32-bit value can be negated.
  if (height < 0) height = -height;  // top-down rows
  if (width <= 0 || height <= 0 || width > kDecodeSide || height > kDecodeSide) return std::nullopt;
  std::uint64_t offset = 14 + std::uint64_t{header};
  constexpr std::uint32_t kBitfields = 3, kAlphaBitfields = 6;
  // Only a 40-byte header is followed by separate masks, three or four of 4 bytes each; longer
  // headers contain them.
  if (header == 40 && (compression == kBitfields || compression == kAlphaBitfields))
    offset += compression == kBitfields ? 12 : 16;
  // At up to 8 bits a colour count of zero means the full palette. With a 40-byte header and 8
  // bits the offset is 14 + 40 + 256 × 4 = 1078; with the core header, whose entries take 3 bytes,
  // it is 14 + 12 + 768 = 794.
  if (bits <= 8)
    offset += std::uint64_t{colours ? colours : (1u << bits)} * (header == 12 ? 3 : 4);
  else
    offset += std::uint64_t{colours} * 4;
  // The pixels cannot start past the end of the data, and the total must fit the file header's
  // 32-bit size field.
  const std::uint64_t total = 14 + dib.size();
  if (offset > total || total > 0xffffffffull) return std::nullopt;
  QByteArray bmp;
  bmp.reserve(static_cast<qsizetype>(total));
  bmp.append("BM", 2);
  // Appends the value lowest byte first, as BMP stores it, whatever the machine's byte order.
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.append(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  put32(static_cast<std::uint32_t>(total));
  put32(0);
  put32(static_cast<std::uint32_t>(offset));
  bmp.append(dib.data(), static_cast<qsizetype>(dib.size()));
  return bmp;
}

std::expected<fs::path, std::string> prepare_picture(PastedPicture picture,
                                                     const PrepareContext& context) {
  std::string name = clipboard_picture_name(context.now);
  if (picture.encoding == PictureEncoding::Bitmap) {
    auto bmp = bitmap_as_bmp(picture.bytes);
    if (!bmp) return fail(kUnreadablePicture);
    return convert({std::move(name), std::move(*bmp), "bmp", false}, context);
  }
  // needs_conversion is not asked here: a recognised format other than PNG and JPEG always goes to
  // convert.
  const PictureFormat format = picture_format(picture.bytes);
  if (format == PictureFormat::Unknown) return fail(kUnreadablePicture);
  QByteArray bytes(picture.bytes.data(), static_cast<qsizetype>(picture.bytes.size()));
  picture.bytes.clear();
  const bool png_or_jpeg = format == PictureFormat::Png || format == PictureFormat::Jpeg;
  if (png_or_jpeg && static_cast<std::size_t>(bytes.size()) <= kKeptBytes) {
    // Only the size is asked for, so a picture within the limits keeps its original bytes without
    // being encoded again. One with a side above kKeptSide falls through to convert.
    LimitedReader limited(bytes, qt_format(format));
    const QSize size = limited.reader.size();
    if (!size.isValid() || size.isEmpty()) return fail(kUnreadablePicture);
    if (std::max(size.width(), size.height()) <= kKeptSide)
      return save(name, format == PictureFormat::Png ? "png" : "jpg", bytes, context);
  }
  return convert(
      {std::move(name), std::move(bytes), qt_format(format), format == PictureFormat::Jpeg},
      context);
}

// pread takes its offset explicitly, so the earlier read of the header does not shift this one. A
// result of 0 means the file ended before `size` bytes, for instance because it shrank after
// fstat, and counts as failure.
bool read_exactly(int fd, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::expected<fs::path, std::string> prepare_file(PastedFile file, const PrepareContext& context) {
  // Opened without blocking, and only a plain file is read: a FIFO or a device goes on unread.
  base::Fd opened{::open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat info {};
  if (opened.get() < 0 || ::fstat(opened.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return file.path;
  std::array<char, kHeaderBytes> head{};
  ssize_t got = -1;
  do got = ::pread(opened.get(), head.data(), head.size(), 0);
  while (got < 0 && errno == EINTR);
  // An empty file, or one whose header cannot be read, goes on under its own path and is not an
  // error here.
  if (got <= 0) return file.path;
  // Only the bytes really read are passed on; the zeros that fill the rest of `head` could
  // otherwise complete a signature.
  const PictureFormat format =
      picture_format(std::string_view(head.data(), static_cast<std::size_t>(got)));
  if (!needs_conversion(format)) return file.path;
  // Its size is checked before anything is read whole.
  if (static_cast<std::uint64_t>(info.st_size) > kDecodeBytes) return fail(kTooLarge);
  // Left uninitialised because read_exactly either fills all of it or the function returns an
  // error.
  QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
  if (!read_exactly(opened.get(), bytes.data(), static_cast<std::size_t>(bytes.size())))
    return fail(kUnreadableFile);
  // The extension is dropped because convert chooses the new one: "scan.tiff" is saved as
  // "scan.png" or "scan.jpg".
  const QString stem =
      QString::fromUtf8(file.path.stem().u8string().data(),
                        static_cast<qsizetype>(file.path.stem().u8string().size()));
  return convert({stem.toStdString(), std::move(bytes), qt_format(format), false}, context);
}

}  // namespace

std::string clipboard_picture_name(std::chrono::system_clock::time_point now) {
  // floor rounds down to whole seconds, also for times before the epoch.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
  const auto local = base::local_calendar_time(seconds);
  // Without a local time the name goes without its date, so the paste can still go on.
  if (!local) return "粘贴图片";
  return fmt::format("粘贴图片 {:04}-{:02}-{:02} {:02}.{:02}.{:02}", local->tm_year + 1900,
                     local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min,
                     local->tm_sec);
}

std::expected<PrepareContext, std::string> paste_context() {
  auto folder = private_temp_folder();
  if (!folder) return std::unexpected(folder.error());
  // The paste root is only named here; save_pasted_bytes makes it when a picture is saved, inside
  // the parent just checked.
  return PrepareContext{*folder / kPasteFolderName, std::chrono::system_clock::now()};
}

std::expected<fs::path, std::string> prepare_pasted_file(PastePayload payload,
                                                         const PrepareContext& context) {
  // get_if gives null when the payload holds a picture, which then takes the other path.
  if (auto* file = std::get_if<PastedFile>(&payload))
    return prepare_file(std::move(*file), context);
  return prepare_picture(std::move(std::get<PastedPicture>(payload)), context);
}

std::expected<fs::path, std::string> prepare_pasted_file(PastePayload payload) {
  auto context = paste_context();
  // A copied file that needs no conversion goes on even without a folder to save into.
  if (!context) context = PrepareContext{{}, std::chrono::system_clock::now()};
  return prepare_pasted_file(std::move(payload), *context);
}

}  // namespace workspace::paste
