// The clipboard in the paste's order of formats, and a file list written and read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "desktop/gui/gui.hpp"
#include "desktop/native/clipboard.hpp"
#include "desktop/native/wexa.h"

namespace native {
namespace {

QByteArray png_bytes() {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

struct Offer {
  bool text = false, html = false, png = false, image = false, files = false;
};

void put(const Offer& offer) {
  auto* data = new QMimeData;
  if (offer.text) data->setText("你好");
  if (offer.html) data->setHtml("<b>你好</b>");
  if (offer.png) data->setData("image/png", png_bytes());
  if (offer.image) {
    QImage image(5, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    data->setImageData(image);
  }
  if (offer.files)
    data->setUrls({QUrl::fromLocalFile("/tmp/a b.png"), QUrl::fromLocalFile("/tmp/c.pdf")});
  QGuiApplication::clipboard()->setMimeData(data);
}

TEST(Clipboard, FormatPriority) {
  gui::App app({.manual_clock = true});
  struct Case {
    const char* name;
    Offer offer;
    ClipboardKind kind;
  };
  const Case cases[] = {
      {"picture_and_plain_text", {.text = true, .png = true}, ClipboardKind::Picture},
      {"rich_text_with_picture", {.text = true, .html = true, .png = true}, ClipboardKind::Text},
      {"files_first", {.text = true, .png = true, .files = true}, ClipboardKind::Files},
      {"bitmap_only", {.image = true}, ClipboardKind::Bitmap},
      {"text_only", {.text = true}, ClipboardKind::Text},
      {"nothing", {}, ClipboardKind::None},
  };
  for (const auto& c : cases) {
    put(c.offer);
    const auto content = clipboard_read();
    EXPECT_EQ(content.kind, c.kind) << c.name;
    switch (c.kind) {
      case ClipboardKind::Picture:
        EXPECT_EQ(content.bytes.substr(0, 4), "\x89PNG") << c.name;
        break;
      case ClipboardKind::Text:
        EXPECT_EQ(content.bytes, "你好") << c.name;
        break;
      case ClipboardKind::Files:
        EXPECT_EQ(content.bytes, "/tmp/a b.png\n/tmp/c.pdf") << c.name;
        break;
      case ClipboardKind::Bitmap:
        // A bitmap information header (40 bytes or more) of a 5 × 2 picture.
        ASSERT_GE(content.bytes.size(), 40u) << c.name;
        EXPECT_GE(static_cast<unsigned char>(content.bytes[0]), 40) << c.name;
        EXPECT_EQ(static_cast<unsigned char>(content.bytes[4]), 5) << c.name;
        EXPECT_EQ(static_cast<unsigned char>(content.bytes[8]), 2) << c.name;
        break;
      case ClipboardKind::None:
        EXPECT_TRUE(content.bytes.empty()) << c.name;
        break;
    }
  }
}

TEST(Clipboard, FileListRoundTrip) {
  gui::App app({.manual_clock = true});
  wexa_clipboard_write_files("/tmp/一.png\n\n/tmp/two words.pdf\n");
  const unsigned char* data = nullptr;
  std::uint32_t length = 0;
  EXPECT_EQ(wexa_clipboard_read(&data, &length), 1u);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length),
            "/tmp/一.png\n/tmp/two words.pdf");
  EXPECT_TRUE(clipboard_write_files({"/tmp/x.png"}));
  EXPECT_EQ(clipboard_read().bytes, "/tmp/x.png");
  EXPECT_FALSE(clipboard_write_files({std::string("/tmp/a\0b", 8)}));
  EXPECT_EQ(clipboard_read().bytes, "/tmp/x.png");  // unchanged
  put({});
  EXPECT_EQ(wexa_clipboard_read(&data, &length), 0u);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
}

}  // namespace
}  // namespace native
