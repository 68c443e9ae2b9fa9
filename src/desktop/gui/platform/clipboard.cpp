/*
 * Moves text, PNG bytes and local file paths between ClipboardItem and Qt's clipboard. Writing
 * builds one QMimeData with every representation the item has, so the pasting program picks the
 * one it understands. Saving and restoring bypass ClipboardItem and copy raw bytes format by
 * format.
 */
#include "desktop/gui/platform/clipboard.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace gui::inline platform {

void write_to_clipboard(const ClipboardItem& item) {
  auto data = std::make_unique<QMimeData>();
  if (item.text) data->setText(QString::fromStdString(*item.text));
  if (item.png)
    data->setData(QStringLiteral("image/png"),
                  QByteArray(item.png->data(), static_cast<qsizetype>(item.png->size())));
  if (!item.paths.empty()) {
    QList<QUrl> urls;
    for (const auto& p : item.paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    data->setUrls(urls);
  }
  // The clipboard takes ownership of the object, hence release().
  QGuiApplication::clipboard()->setMimeData(data.release());
}

std::optional<ClipboardItem> read_from_clipboard() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return std::nullopt;
  ClipboardItem item;
  if (data->hasUrls()) {
    for (const QUrl& u : data->urls())
      if (u.isLocalFile()) item.paths.push_back(u.toLocalFile().toStdString());
  }
  if (data->hasText()) item.text = data->text().toStdString();
  // PNG bytes already on the clipboard are taken unchanged; only an image offered in some other
  // form is decoded and encoded again.
  if (data->hasFormat(QStringLiteral("image/png"))) {
    const QByteArray png = data->data(QStringLiteral("image/png"));
    item.png = std::string(png.constData(), static_cast<std::size_t>(png.size()));
  } else if (data->hasImage()) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    qvariant_cast<QImage>(data->imageData()).save(&buffer, "PNG");
    item.png = std::string(png.constData(), static_cast<std::size_t>(png.size()));
  }
  if (item.empty()) return std::nullopt;
  return item;
}

SavedClipboard::SavedClipboard() = default;
SavedClipboard::~SavedClipboard() = default;
SavedClipboard::SavedClipboard(SavedClipboard&&) noexcept = default;
SavedClipboard& SavedClipboard::operator=(SavedClipboard&&) noexcept = default;

SavedClipboard save_clipboard() {
  SavedClipboard saved;
  saved.data = std::make_unique<QMimeData>();
  // The clipboard owns d and may replace it when its contents change, so the bytes are copied out
  // now.
  if (const QMimeData* d = QGuiApplication::clipboard()->mimeData())
    for (const QString& f : d->formats()) saved.data->setData(f, d->data(f));
  return saved;
}

void restore_clipboard(const SavedClipboard& saved) {
  // A fresh copy goes to the clipboard, which leaves saved intact for another restore.
  auto data = std::make_unique<QMimeData>();
  if (saved.data)
    for (const QString& f : saved.data->formats()) data->setData(f, saved.data->data(f));
  QGuiApplication::clipboard()->setMimeData(data.release());
}

}  // namespace gui::inline platform
