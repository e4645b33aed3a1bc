#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

// Address-book photos made into pictures. A card may hold any bytes, and a photo
// straight from a phone camera has far more pixels than any place that draws it, so
// a picture is read with bounds: only as many pixels as it is drawn with, and
// nothing at all from data that declares more pixels than any camera takes, or
// whose decoding would need more memory than the budget.
namespace ContactPicture {

// The most pixels a photo may declare (16384 by 16384). Larger ones are refused
// unread: decoding them costs seconds even when scaled.
inline constexpr std::int64_t maximumDeclaredPixels = std::int64_t(1) << 28;

// The most memory the decoding of one photo may take: the decoder's own buffers and
// the pictures it makes. What it takes follows from the declared size, not from the
// bytes given: a progressive JPEG keeps every coefficient of its whole frame while it
// reads, however small the picture it is read to, so a few kilobytes declaring 16384
// by 16384 in CMYK would take two gigabytes. A twelve-megapixel camera photo takes
// under a hundred megabytes in any of its forms.
inline constexpr std::int64_t decoderBudget = std::int64_t(256) << 20;

// The size a picture of `size` is scaled to so that it just covers a square of
// `side` pixels, its aspect ratio kept; `size` itself when it is that small already
// or when `side` is 0 or less.
[[nodiscard]] QSize coveringSize(QSize size, int side);

// The picture in `data`, at coveringSize() of its own size. The decoder reads
// straight to that size where the format allows (JPEG). None when the data is no
// readable picture, declares more than maximumDeclaredPixels, or its decoding would
// take more than `budget` bytes (or the image reader's allocation limit).
[[nodiscard]] std::optional<QImage> decode(const QByteArray& data, int side = 0,
                                           std::int64_t budget = decoderBudget);

} // namespace ContactPicture
