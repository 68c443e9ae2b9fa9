// Pasted pictures and copied files made into files to send, in a private folder made per test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include "core/base/uuid.hpp"
#include "desktop/workspace/paste/paste_folder.hpp"
#include "desktop/workspace/paste/picture_format.hpp"
#include "desktop/workspace/paste/prepare.hpp"
#include "desktop/workspace/paste/resample.hpp"

namespace {

namespace paste = workspace::paste;

namespace fs = std::filesystem;
using namespace std::string_literals;
using std::chrono::system_clock;

// Builds pictures in memory, passes them to the paste's preparation as clipboard bytes or as files
// on disk, and judges the path or the message that comes back. The helpers make inputs of known
// size and colour: noise that compresses badly, a smooth gradient, a hand-made GIF and a clipboard
// bitmap. The fixture owns a temporary root and names a paste root inside it without creating it,
// so a test can tell whether the code under test made one. Signatures, scaling, blending and
// naming are checked directly, without the fixture.
std::string bytes_of(const QByteArray& a) {
  return {a.constData(), static_cast<std::size_t>(a.size())};
}

// Quality -1 is Qt's own default; tests pass a high JPEG quality to steer the encoded size towards
// or past a limit.
QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return out;
}

// Random pixels in the first `noisy_rows` rows, a flat colour below: noise makes encoded files big.
QImage noise(int w, int h, int noisy_rows, QImage::Format format = QImage::Format_RGB32) {
  QImage image(w, h, format);
  image.fill(QColor(40, 120, 200));
  // The fixed seed gives the same pixels on each run, so the encoded sizes that tests rely on stay
  // repeatable.
  std::mt19937 random(7);
  for (int y = 0; y < std::min(h, noisy_rows); ++y) {
    // Pixels are written as 32-bit words, so the format must have 32 bits per pixel. For RGB32 the
    // top byte is forced to FF; for another format it stays random and serves as alpha.
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < w; ++x)
      row[x] = random() | (format == QImage::Format_RGB32 ? 0xff000000u : 0u);
  }
  return image;
}

// Neighbouring pixels differ little, so even a 5000 × 3000 picture encodes small: it can break the
// side limit without breaking the byte limit.
QImage gradient(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgb(x * 255 / w, y * 255 / h, 128);
  }
  return image;
}

// A GIF of one colour (Qt writes none): 2-bit LZW codes, a clear code before every two pixels
// so the codes stay 3 bits wide.
std::string one_colour_gif(int w, int h) {
  std::string out = "GIF89a";
  // GIF stores its 16-bit numbers low byte first.
  const auto put16 = [&](int v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
  };
  put16(w);
  put16(h);
  out += "\x81\x00\x00"s;  // a global table of 4 colours
  out += "\xc8\x30\x28\0\0\0\0\0\0\0\0\0"s;
  out += "\x2c"s;
  put16(0);
  put16(0);
  put16(w);
  put16(h);
  out += "\x00\x02"s;  // no local table; minimum code size 2
  std::string data;
  unsigned bits = 0, held = 0;
  // Packs 3-bit codes from the low end of each byte. The codes 4, 0, 0 make 9 bits: the byte 04
  // goes out and one bit stays in held for the next code.
  const auto code = [&](unsigned c) {
    held |= c << bits;
    bits += 3;
    while (bits >= 8) {
      data += static_cast<char>(held & 0xff);
      held >>= 8;
      bits -= 8;
    }
  };
  for (int i = 0; i < w * h; i += 2) {
    code(4);  // clear
    code(0);
    // With an odd number of pixels the last group holds just one.
    if (i + 1 < w * h) code(0);
  }
  code(5);  // end
  // The last bits rarely fill a byte; without this flush the end code could be lost.
  if (bits) data += static_cast<char>(held & 0xff);
  // Picture data goes out in blocks of at most 255 bytes, each after its length byte. A 30 × 20
  // picture takes 300 groups of 9 bits and a 3-bit end code, 2703 bits or 338 bytes, so blocks of
  // 255 and 83.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    out += static_cast<char>(n);
    out += data.substr(at, n);
  }
  // A block of length zero closes the picture data, and the last byte closes the file.
  out += "\x00\x3b"s;
  return out;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit so that a test can alter a header and
// still give it a matching checksum.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (const char ch : bytes) {
    crc ^= static_cast<std::uint8_t>(ch);
    // The subtraction turns the low bit into a mask of all ones or all zeros, so the polynomial is
    // applied when that bit is 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A device-independent bitmap as the clipboard gives it: a BMP file less its file header.
std::string dib_of(const QImage& image) {
  return bytes_of(encoded(image, "BMP").mid(14));
}

// A file that cannot be opened reads as an empty string.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class PastePrepare : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "paste-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so root_ must be taken from pattern
    // after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    context_ = {root_ / "peluclass-paste", system_clock::now()};
  }
  void TearDown() override {
    std::error_code ignored;
    // The error code overload keeps a failed cleanup from throwing. Links are removed as links and
    // their targets are not entered.
    fs::remove_all(root_, ignored);
  }
  fs::path write_file(const std::string& name, const std::string& bytes) {
    const fs::path path = root_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::expected<fs::path, std::string> picture(
      std::string bytes, paste::PictureEncoding encoding = paste::PictureEncoding::Encoded) {
    return paste::prepare_pasted_file(paste::PastedPicture{encoding, std::move(bytes)}, context_);
  }
  std::expected<fs::path, std::string> file(const fs::path& path) {
    return paste::prepare_pasted_file(paste::PastedFile{path}, context_);
  }
  static QImage read_back(const fs::path& path) {
    // A file that cannot be decoded gives a null image of size 0 × 0, which the size checks then
    // catch.
    return QImage(QString::fromStdString(path.string()));
  }

  fs::path root_;
  paste::PrepareContext context_;
};

TEST(PictureFormat, SignaturesTellTheFormatsApart) {
  using F = paste::PictureFormat;
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes inside the heads; built from a plain pointer, the RIFF
  // heads would end after four characters. The AVIF head is split in two because the hex escape
  // would otherwise swallow the f of ftyp.
  const struct {
    std::string_view head;
    F format;
  } cases[] = {
      {"\x89PNG\r\n\x1a\n...."sv, F::Png},
      {"\xff\xd8\xff\xe0"sv, F::Jpeg},
      {"GIF89a"sv, F::Gif},
      {"GIF87a"sv, F::Gif},
      {"RIFF\0\0\0\0WEBPVP8 "sv, F::WebP},
      {"RIFF\0\0\0\0WAVEfmt "sv, F::Unknown},
      {"II*\0"sv, F::Tiff},
      {"MM\0*"sv, F::Tiff},
      {"BM6\0\0\0"sv, F::Bmp},
      {"P6\n3 2\n"sv, F::Pnm},
      {"P8\n"sv, F::Unknown},
      {"qoif"sv, F::Qoi},
      {"\0\0\0\x1c"
       "ftypavif"sv,
       F::Avif},
      {"%PDF-1.7"sv, F::Unknown},
      {""sv, F::Unknown},
      {"\x89PNG"sv, F::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(paste::picture_format(c.head), c.format) << c.head;
  EXPECT_TRUE(paste::needs_conversion(F::Bmp));
  EXPECT_FALSE(paste::needs_conversion(F::Png));
  // Recognising a format and converting it are separate decisions: Pnm has a signature but is not
  // converted.
  EXPECT_FALSE(paste::needs_conversion(F::Pnm));
}

TEST(Resample, FitsIntoTheSquareKeepingProportions) {
  // The longer side becomes 4096 and the other is rounded to nearest: 3000 · 4096 / 5000 = 2457.6
  // gives 2458. A side of 1 stays 1, and a picture that already fits is not enlarged.
  const struct {
    QSize in, out;
  } cases[] = {
      {{5000, 3000}, {4096, 2458}}, {{3000, 5000}, {2458, 4096}},   {{4096, 100}, {4096, 100}},
      {{4097, 1}, {4096, 1}},       {{16384, 16384}, {4096, 4096}},
  };
  for (const auto& c : cases) EXPECT_EQ(paste::fit_within(c.in, 4096), c.out) << c.in.width();
}

TEST(Resample, FlatColourStaysFlatAndTransparencyLendsNoColour) {
  QImage flat(301, 97, QImage::Format_ARGB32);
  flat.fill(qRgba(10, 200, 60, 255));
  const QImage scaled = paste::resample_catmull_rom(flat, {100, 31});
  ASSERT_EQ(scaled.size(), QSize(100, 31));
  // The corners matter as well as the middle: there the filter reaches past the image, and its
  // weights must still add up to one for the colour to hold.
  for (const QPoint p : {QPoint(0, 0), QPoint(50, 15), QPoint(99, 30)})
    EXPECT_EQ(scaled.pixel(p), qRgba(10, 200, 60, 255));

  // Left half opaque red, right half transparent green: no green may reach the result.
  QImage halves(200, 10, QImage::Format_ARGB32);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 200; ++x)
      halves.setPixel(x, y, x < 100 ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 0));
  const QImage half =
      paste::resample_catmull_rom(halves, {50, 5}).convertToFormat(QImage::Format_ARGB32);
  for (int x = 0; x < 50; ++x) {
    const QColor c = half.pixelColor(x, 2);
    // A fully transparent pixel shows no colour, so its green is not judged.
    if (c.alpha() > 0) {
      EXPECT_EQ(c.green(), 0) << x;
    }
  }
  // A sharp edge keeps its sides (the cubic's overshoot is clamped).
  EXPECT_EQ(half.pixelColor(2, 2), QColor(255, 0, 0, 255));
  // Four source columns make one result column, so columns 2 and 47 come from around 8 to 11 and
  // 188 to 191, well away from the edge at 100.
  EXPECT_EQ(half.pixelColor(47, 2).alpha(), 0);
}

TEST(OverWhite, ChannelsByTheIntegerFormula) {
  QImage image(3, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(200, 10, 0, 128));
  image.setPixel(1, 0, qRgba(5, 6, 7, 0));
  image.setPixel(2, 0, qRgba(1, 2, 3, 255));
  const QImage rgb = paste::over_white(image);
  // RGB888 has no alpha channel, so all transparency must already be blended in.
  ASSERT_EQ(rgb.format(), QImage::Format_RGB888);
  // (200·128 + 127·255) / 255 = 227, (10·128 + 127·255) / 255 = 132, 127·255 / 255 = 127.
  EXPECT_EQ(rgb.pixel(0, 0), qRgb(227, 132, 127));
  // Alpha 0 gives white whatever the stored colour, and alpha 255 leaves the colour as it was.
  EXPECT_EQ(rgb.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(rgb.pixel(2, 0), qRgb(1, 2, 3));
}

TEST(PictureName, LocalTimeWithFullStops) {
  const char* old = std::getenv("TZ");
  // The text is copied now because setenv may invalidate the pointer from getenv. Afterwards old
  // only tells whether TZ was set at all, as an unset and an empty TZ are restored differently.
  const std::string saved = old ? old : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 2026-12-15 07:14:32 UTC.
  EXPECT_EQ(
      paste::clipboard_picture_name(system_clock::time_point{std::chrono::seconds{1797318872}}),
      "粘贴图片 2026-12-15 07.14.32");
  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST_F(PastePrepare, ClipboardPicturesKeptOrConverted) {
  // 230 noisy rows of 3000 pixels hold about 2 MB that hardly compresses, which puts the PNG
  // between the two bounds asserted below.
  const QByteArray small_png = encoded(noise(3000, 2000, 230), "PNG");
  ASSERT_GT(small_png.size(), 1'000'000);
  ASSERT_LE(small_png.size(), 6 * 1024 * 1024);
  const QByteArray small_jpeg = encoded(noise(900, 700, 700), "JPEG", 95);
  const QByteArray big_jpeg = encoded(noise(2400, 1600, 1600), "JPEG", 100);
  // Checks the premise of the re-encoding case: a smaller JPEG would be kept as it is and the case
  // would prove nothing.
  ASSERT_GT(big_jpeg.size(), 6 * 1024 * 1024);
  const QImage flat_big = gradient(5000, 3000);
  const QImage small_bitmap = gradient(64, 48);

  // Each row crosses a different limit. The gradient is over on its sides, the big JPEG on bytes
  // alone, so its size stays 2400 × 1600. The noisy bitmap is over on both: scaled to 4096 × 2458
  // it still has about 30 MB of raw colour, too much for a PNG, and ends as a JPEG.
  const struct {
    const char* name;
    std::string bytes;
    paste::PictureEncoding encoding;
    const char* extension;
    QSize size;
    bool same_bytes;
  } cases[] = {
      {"png within the limits",
       bytes_of(small_png),
       paste::PictureEncoding::Encoded,
       ".png",
       {3000, 2000},
       true},
      {"jpeg within the limits",
       bytes_of(small_jpeg),
       paste::PictureEncoding::Encoded,
       ".jpg",
       {900, 700},
       true},
      {"big png scaled",
       bytes_of(encoded(flat_big, "PNG")),
       paste::PictureEncoding::Encoded,
       ".png",
       {4096, 2458},
       false},
      {"big jpeg re-encoded as jpeg",
       bytes_of(big_jpeg),
       paste::PictureEncoding::Encoded,
       ".jpg",
       {2400, 1600},
       false},
      {"bitmap as png",
       dib_of(small_bitmap),
       paste::PictureEncoding::Bitmap,
       ".png",
       {64, 48},
       false},
      {"noisy bitmap scaled, png too big",
       dib_of(noise(5000, 3000, 3000)),
       paste::PictureEncoding::Bitmap,
       ".jpg",
       {4096, 2458},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = picture(c.bytes, c.encoding);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(path->extension().string(), c.extension);
    EXPECT_TRUE(path->filename().string().starts_with("粘贴图片 "));
    // The layout is the paste root, then a folder named by a UUID, then the picture, so two
    // pictures pasted in the same second cannot collide.
    EXPECT_EQ(path->parent_path().parent_path(), context_.paste_root);
    EXPECT_TRUE(base::Uuid::parse_canonical(path->parent_path().filename().string()));
    EXPECT_EQ(read_back(*path).size(), c.size);
    const std::string saved = read_all(*path);
    // A picture within the limits must be saved byte for byte, not decoded and encoded again.
    EXPECT_EQ(saved == c.bytes, c.same_bytes);
    if (std::string_view(c.extension) == ".png") {
      EXPECT_LE(saved.size(), paste::kKeptBytes);
    }
    // The mask drops the file type bits; what remains must give access to the owner alone.
    struct stat info {};
    ASSERT_EQ(::stat(path->parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  // The bitmap's pixels came through.
  const auto bitmap = picture(dib_of(small_bitmap), paste::PictureEncoding::Bitmap);
  ASSERT_TRUE(bitmap);
  // PNG is lossless, so the pixels can be compared exactly. Both sides need the same format
  // because image equality takes the format into account.
  EXPECT_EQ(read_back(*bitmap).convertToFormat(QImage::Format_RGB32), small_bitmap);
}

TEST_F(PastePrepare, TransparentPixelsComeOutWhiteInAJpeg) {
  // A copied TIFF of noise, too big for a PNG after scaling, its left columns fully transparent.
  QImage image = noise(5000, 3000, 3000, QImage::Format_ARGB32);
  // The 40 columns shrink to about 32 when the width goes from 5000 to 4096, so the pixel at (5,
  // 5) read below is well inside them.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < 40; ++x) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  const auto path = file(write_file("scan.tiff", bytes_of(encoded(image, "TIFF"))));
  ASSERT_TRUE(path) << path.error();
  // A PNG could keep its transparency, so the colour checks mean something only for a JPEG.
  ASSERT_EQ(path->extension(), ".jpg");
  const QColor corner = read_back(*path).pixelColor(5, 5);
  // JPEG is lossy, so nearly white is accepted.
  EXPECT_GE(corner.red(), 250);
  EXPECT_GE(corner.green(), 250);
  EXPECT_GE(corner.blue(), 250);
}

TEST_F(PastePrepare, UnreadablePicturesGiveTheirMessages) {
  std::string wide = dib_of(gradient(8, 8));
  const std::int32_t too_wide = 16385;
  // The bitmap header starts with its own 4-byte size, then has the width at 4 and the height at
  // 8. Only the width changes here; the pixels are still those of an 8 × 8 picture.
  std::memcpy(wide.data() + 4, &too_wide, 4);
  std::string png = bytes_of(encoded(gradient(8, 8), "PNG"));
  png.resize(20);  // the signature and no header
  std::string huge = bytes_of(encoded(gradient(8, 8), "PNG"));
  // IHDR's sides are the big-endian words at 16 and 20: 16384 × 16384 is past 256 MiB decoded.
  for (int at : {16, 20}) {
    const char side[4] = {0, 0, 0x40, 0};
    std::memcpy(huge.data() + at, side, 4);
  }
  // The header chunk's checksum covers its 4-byte type and 13 bytes of data, 17 bytes from offset
  // 12, and sits at 29, high byte first. Left stale, it could get the picture refused as corrupt
  // before its size counted.
  const std::uint32_t crc = crc32(std::string_view(huge).substr(12, 17));
  for (int i = 0; i < 4; ++i)
    huge[29 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
  // 16000 × 16000 is within the bitmap's side limit but needs 1 GB decoded.
  std::string big_bitmap = dib_of(gradient(8, 8));
  const std::int32_t side = 16000;
  std::memcpy(big_bitmap.data() + 4, &side, 4);
  std::memcpy(big_bitmap.data() + 8, &side, 4);
  const struct {
    const char* name;
    std::string bytes;
    paste::PictureEncoding encoding;
    std::string_view message;
  } cases[] = {
      {"unknown format", "%PDF-1.7 not a picture", paste::PictureEncoding::Encoded,
       paste::kUnreadablePicture},
      {"png without header", png, paste::PictureEncoding::Encoded, paste::kUnreadablePicture},
      {"bitmap too wide", wide, paste::PictureEncoding::Bitmap, paste::kUnreadablePicture},
      {"bitmap without header", "\x28\0\0", paste::PictureEncoding::Bitmap,
       paste::kUnreadablePicture},
      {"picture past the decoding limit", huge, paste::PictureEncoding::Encoded, paste::kTooLarge},
      {"bitmap past the decoding limit", big_bitmap, paste::PictureEncoding::Bitmap,
       paste::kTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = picture(c.bytes, c.encoding);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), c.message);
  }
  EXPECT_FALSE(fs::exists(context_.paste_root / "x"));
}

TEST_F(PastePrepare, CopiedFilesPassOrConvert) {
  const fs::path pdf = write_file("notes.pdf", "%PDF-1.7\n...");
  const fs::path png = write_file("photo.png", bytes_of(encoded(gradient(20, 10), "PNG")));
  const fs::path empty = write_file("empty.gif", "");
  // Files that need no conversion come back under their own path, not as copies. An empty or
  // missing file does too, although its name ends in .gif.
  EXPECT_EQ(file(pdf), pdf);
  EXPECT_EQ(file(png), png);
  EXPECT_EQ(file(empty), empty);
  EXPECT_EQ(file(root_ / "missing.gif"), root_ / "missing.gif");
  // This has to come before the GIF below, whose conversion creates the paste root.
  EXPECT_FALSE(fs::exists(context_.paste_root));

  const fs::path gif = write_file("anim.gif", one_colour_gif(30, 20));
  const auto converted = file(gif);
  ASSERT_TRUE(converted) << converted.error();
  EXPECT_EQ(converted->filename(), "anim.png");
  EXPECT_EQ(converted->parent_path().parent_path(), context_.paste_root);
  const QImage back = read_back(*converted);
  EXPECT_EQ(back.size(), QSize(30, 20));
  // The last pixel has the right colour only if the picture data was decoded to its end.
  EXPECT_EQ(back.pixel(29, 19), qRgb(0xc8, 0x30, 0x28));
  // The user's own file stays where it was; the conversion writes a new one.
  EXPECT_TRUE(fs::exists(gif));

  // A name that is not UTF-8 keeps its place with U+FFFD.
  const fs::path odd = write_file(
      "a\xff"
      "b.bmp",
      bytes_of(encoded(gradient(4, 4), "BMP")));
  const auto renamed = file(odd);
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed->filename().string(),
            "a\xef\xbf\xbd"
            "b.png");
}

TEST_F(PastePrepare, HugeSparseGifRefusedBeforeReading) {
  const fs::path gif = write_file("huge.gif", "GIF89a");
  // Growing the file this way leaves a hole that reads as zeros, so it takes next to no disk
  // space. The signature at the start survives, so it still counts as a GIF.
  ASSERT_EQ(::truncate(gif.c_str(), 3'000'000'000LL), 0);
  const auto started = std::chrono::steady_clock::now();
  const auto path = file(gif);
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error(), paste::kTooLarge);
  // Reading 3 GB of zeros would take seconds; the size check takes none.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST_F(PastePrepare, FifoPassesOnUnread) {
  // The name alone must not get the file opened for conversion: a pipe without a writer has
  // nothing to give.
  const fs::path fifo = root_ / "pipe.gif";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(file(fifo), fifo);  // would block for ever on a blocking open or read
}

TEST_F(PastePrepare, LinkPlantedAtThePasteFolderIsNotFollowed) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  // The link takes the paste root's exact name before anything has created that folder.
  fs::create_directory_symlink(elsewhere, context_.paste_root);
  const auto path = picture(dib_of(gradient(8, 8)), paste::PictureEncoding::Bitmap);
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error(), paste::kNotSaved);
  // Not even an empty folder may appear on the far side of the link.
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(PastePrepare, OldFoldersRemovedAfterADayAndOnlyOurOwn) {
  const fs::path paste_root = context_.paste_root;
  fs::create_directory(paste_root);
  const auto now = system_clock::now();
  // Sets a path's modification time to a whole second in the past. The no-follow flag ages a link
  // itself and leaves its target's time alone.
  const auto age = [&](const fs::path& path, std::chrono::seconds seconds) {
    const auto when =
        std::chrono::floor<std::chrono::seconds>(now - seconds).time_since_epoch().count();
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  // The clean-up gets the same whole second that the ages are counted from. With the fraction left
  // in, the folder aged exactly 86,400 seconds would count as slightly older than a day.
  const auto floor_now =
      system_clock::time_point{std::chrono::floor<std::chrono::seconds>(now).time_since_epoch()};
  const fs::path kept = paste_root / "kept", removed = paste_root / "removed",
                 fresh = paste_root / "fresh";
  const fs::path outside = root_ / "outside";
  for (const auto& folder : {kept, removed, fresh, outside}) fs::create_directory(folder);
  // Creating a file updates its folder's modification time, so the folders are filled before they
  // are aged.
  std::ofstream(removed / "inside.png") << "x";
  std::ofstream(outside / "keep.png") << "x";
  const fs::path link = paste_root / "link";
  fs::create_directory_symlink(outside, link);
  const fs::path plain = paste_root / "plain-file";
  std::ofstream(plain) << "x";
  // The boundary is strict: at 86,400 seconds a folder stays, at 86,401 it goes.
  age(kept, std::chrono::seconds{86'400});
  age(removed, std::chrono::seconds{86'401});
  age(outside, std::chrono::seconds{90'000});
  age(link, std::chrono::seconds{90'000});
  age(plain, std::chrono::seconds{90'000});

  paste::remove_old_paste_folders(paste_root, floor_now);
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(removed));
  EXPECT_TRUE(fs::exists(fresh));
  // The link and the plain file are both past the age, yet stay: only real folders are removed,
  // and nothing behind the link is touched.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(outside / "keep.png"));
  EXPECT_TRUE(fs::exists(plain));
}

}  // namespace
