#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>

// Address-book photos made into pictures. A card may hold any bytes, and a photo
// straight from a phone camera has far more pixels than any place that draws it, so
// a picture is read with bounds: only as many pixels as it is drawn with, and only
// from a photo whose cost is known before any decoder sees it. That cost is worked
// out from the photo's own bytes, so only formats whose bytes tell it are read:
// JPEG, PNG and GIF, which cover what phones, address books and exporters write. A
// photo in any other format (a vector format, or a container whose directory can
// say one size and hold another) is refused, and so is one that declares more
// pixels than any camera takes, whose decoding would need more memory than the
// budget, or more work than a moment's.
namespace ContactPicture {

// The most pixels a photo may declare (16384 by 16384). Larger ones are refused
// unread: decoding them costs seconds even when scaled.
inline constexpr std::int64_t maximumDeclaredPixels = std::int64_t(1) << 28;

// The most memory the decoding of one photo may take: the decoder's own buffers and
// the pictures it makes, the scaled copy and the copy scaling converts to included.
// What it takes follows from the declared size, not from the bytes given: a
// progressive JPEG keeps every coefficient of its whole frame while it reads, however
// small the picture it is read to, so a few kilobytes declaring 16384 by 16384 in
// CMYK would take two gigabytes. A twelve-megapixel camera photo takes under a
// hundred megabytes in any of its forms.
inline constexpr std::int64_t decoderBudget = std::int64_t(256) << 20;

// What reading a JPEG takes is bounded three ways, as libjpeg, which Qt's reader
// drives, reads every scan over the whole frame whatever size the picture is read
// to, and with or without data for it. The limits keep a photo to about a second of
// decoding on a shared machine, and let through any twelve-megapixel photo.
//
// The most scans: libjpeg writes ten in a progressive colour photo and eighteen in
// CMYK; more is no photo but a way to have the frame gone over again and again.
inline constexpr int maximumJpegScans = 32;

// The most blocks of 8 by 8 samples the scans may carry between them, a block
// counting once in every scan that holds it (about 30 ns each in a scan of nothing).
// A twelve-megapixel photo carries 0.3 million in one scan, 1.5 million when
// progressive and 4.6 million when progressive in CMYK; 16384 by 16384 in one scan
// with halved colour, 6.3 million.
inline constexpr std::int64_t maximumJpegBlocks = std::int64_t(1) << 23;

// The most blocks of a frame kept whole while its scans are read (progressive, or
// its components sent one after another): each is 128 bytes that are zeroed, added
// to by every scan and read back, about 0.7 microseconds a block once they no longer
// fit in memory already at hand. A twelve-megapixel photo keeps 0.29 million, 0.76
// million in CMYK.
inline constexpr std::int64_t maximumJpegKeptBlocks = std::int64_t(1) << 20;

// A PNG or GIF is decoded pixel by pixel over its whole size, also when it is read
// smaller, and a PNG can declare its size in a few hundred kilobytes of compressed
// nothing. Bounded two ways, the most of either takes about a second:
//
// The most pixels it may declare (scaled while read, an eight-bit colour PNG takes
// about 13 ns a pixel).
inline constexpr std::int64_t maximumWholePixels = std::int64_t(1) << 24;

// The most memory the pictures of its full size may take: the one it is decoded to
// and the copies that scaling converts it to. Decoding and scaling go over every byte
// of them, some 5 to 10 ns each, the most for sixteen bits a sample. Any PNG of
// twelve megapixels fits but one of sixteen bits a sample with alpha.
inline constexpr std::int64_t maximumWholeBytes = std::int64_t(96) << 20;

// A PNG's image data may inflate to no more than its rows take and a quarter of that
// again (64 KiB at least). Once libpng has the rows it inflates all the rest, up to a
// thousand bytes from each one: a few megabytes past one row took a quarter of a
// minute.

// The size a picture of `size` is scaled to so that it just covers a square of
// `side` pixels, its aspect ratio kept; `size` itself when it is that small already
// or when `side` is 0 or less.
[[nodiscard]] QSize coveringSize(QSize size, int side);

// The part of a picture of `size` that is kept: the views draw a photo filling a
// circle, so all they show of it is its centred square. A picture at most twice as
// long as it is wide is kept whole, so photos of any ordinary shape reach the views
// as they are; of a longer one only its centred part twice as long as it is wide
// (a pixel longer where that keeps the centre the picture's to the pixel), so that a
// strip of any length keeps no more than two squares of the size it is drawn at,
// and is drawn as the whole of it would be.
[[nodiscard]] QRect keptPart(QSize size);

// The picture in `data`, at coveringSize() of its own size and cut to keptPart() of
// that. The decoder reads straight to that size where the format allows (JPEG; PNG
// in 8-bit colour), and a JPEG read at its own size only to the part kept. None
// when the data is no readable JPEG, PNG or GIF, declares more than the bounds above
// allow, or its decoding would take more than `budget` bytes (or the image reader's
// allocation limit).
[[nodiscard]] std::optional<QImage> decode(const QByteArray& data, int side = 0,
                                           std::int64_t budget = decoderBudget);

} // namespace ContactPicture
