#pragma once
// The one reading of picture bytes that the board and the materials library share: the format
// sniffed from the content, and the decoder held to a side and an allocation limit before any
// pixel is allocated. Each caller fits the result into its own box with its own failure text.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <expected>

namespace scene {

inline constexpr int kPictureMaxSide = 16384;
inline constexpr std::uint64_t kPictureAllocationBytes = 134'217'728;  // 128 MiB

// The decoded picture, or the decoder's own reason (empty when it gave none).
std::expected<QImage, QString> read_picture(const QByteArray& bytes);

}  // namespace scene
