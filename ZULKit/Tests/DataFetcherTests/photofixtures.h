#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

// Photos as cards may hold them, ordinary and hostile, written byte by byte for the
// tests and the benchmark of the photo decoder.
namespace PhotoFixtures {

// A picture of the given size: a left half red, a right half blue, so a scaled copy
// still shows which way round it is; written by Qt in `format` from pixels of
// `pixels`.
QByteArray encoded(QSize size, const char* format, bool progressive = false,
                   QImage::Format pixels = QImage::Format_RGB32);

// The JPEG `bytes` with its frame header claiming another size: what a crafted card
// holds to make a reader allocate or decode far more than the file carries.
QByteArray declaring(QByteArray bytes, QSize declared);

// The JPEG `bytes` with its last scan repeated `times` times more before its end.
QByteArray withLastScanRepeated(const QByteArray& bytes, int times);

// A PNG of `size` whose samples are all zero, of the given bit depth and colour type
// (0 grey, 2 colour, 3 palette, 4 grey with alpha, 6 colour with alpha). Its image data
// is one zlib stream as dense as deflate goes (about a thousandth of the rows).
struct PngShape {
    int depth = 8;
    int colourType = 2;
    bool interlaced = false;
    bool transparentColour = false; // a tRNS chunk (its first palette entry, or black)
    bool headerFirst = true;        // false: a text chunk before the header
    qint64 dataPastRows = 0;        // zero bytes the image data inflates to past its rows
    bool stored = false;            // not compressed: a stored block a row (not interlaced)
};
QByteArray png(QSize size, PngShape shape);

// The PNG `png` carrying `text` twice, deflated: in a zTXt chunk before its image
// data and in a compressed iTXt chunk after it.
QByteArray withCompressedText(const QByteArray& png, const QByteArray& text);

// LZW image data of a GIF frame (its code size byte and sub-blocks) spelling runs of
// palette colours, each run after a clear code, its codes starting at `codeBits` + 1
// bits.
struct Run {
    int colour = 0;
    qint64 length = 0;
};
QByteArray lzw(const QList<Run>& runs, int codeBits = 2);

// A GIF of a logical screen of `screen` with one frame at `frame` holding
// `imageData`; its palette is red, blue, black, white.
struct GifShape {
    bool transparent = false;      // colour 2 is transparent
    bool restoresPrevious = false; // disposal: restore what was there before
};
QByteArray gif(QSize screen, QRect frame, const QByteArray& imageData, GifShape shape = {});

// The runs of red and blue (colours 0 and 1) that spell the halves of encoded(), and
// a GIF of `size` made of them.
QList<Run> halves(QSize size);
QByteArray gifHalves(QSize size);

// An icon file whose one directory entry says `says` and holds `image`.
QByteArray iconHolding(const QByteArray& image, QSize says);

// An SVG of 100 by 100 drawing `jpeg` `count` times from data: URLs.
QByteArray svgDrawing(const QByteArray& jpeg, int count);

} // namespace PhotoFixtures
