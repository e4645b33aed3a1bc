#include "contactphoto.h"
#include "contactpicture.h"
#include "photofixtures.h"
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

using namespace PhotoFixtures;

namespace {

// A progressive CMYK JPEG as ImageMagick writes it: 64 by 48, every component at
// full resolution, eighteen scans, 3.8 KB.
QByteArray cmykProgressive() {
    QFile file(QStringLiteral(VELK_PICTURE_SAMPLES "/cmyk-progressive.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no sample picture");
    return file.readAll();
}

QByteArray jpegDeclaring(QSize declared) {
    return declaring(encoded(QSize(64, 48), "JPEG"), declared);
}

QByteArray progressiveDeclaring(QSize declared) {
    return declaring(encoded(QSize(64, 48), "JPEG", true), declared);
}

// The picture of a photo as the views had it before anything of it was cut: read
// whole, at the size that covers the square.
QImage wholePicture(const QByteArray& data, int side) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize covering = ContactPicture::coveringSize(reader.size(), side);
    if (covering != reader.size())
        reader.setScaledSize(covering);
    return reader.read();
}

// The picture as a view draws it: filling a circle of `side` pixels.
QImage circle(const QImage& picture, int side) {
    QImage drawn(side, side, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    ContactPhoto::paintCircle(&painter, picture, QSizeF(side, side));
    return drawn;
}

} // namespace

class ContactPictureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void coversTheSquareItIsDrawnIn_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("size");
        // A camera's 4:3 photo, read straight at the drawn size.
        QTest::newRow("large JPEG") << encoded(QSize(4032, 3024), "JPEG") << 200 << QSize(266, 200);
        QTest::newRow("large progressive JPEG")
            << encoded(QSize(4032, 3024), "JPEG", true) << 200 << QSize(266, 200);
        QTest::newRow("large PNG, portrait") << encoded(QSize(900, 1200), "PNG") << 72 << QSize(72, 96);
        QTest::newRow("16-bit PNG") << encoded(QSize(900, 1200), "PNG", false, QImage::Format_RGBX64) << 72
                                    << QSize(72, 96);
        QTest::newRow("palette PNG") << encoded(QSize(400, 300), "PNG", false, QImage::Format_Indexed8) << 100
                                     << QSize(133, 100);
        QTest::newRow("GIF") << gifHalves(QSize(300, 200)) << 100 << QSize(150, 100);
        QTest::newRow("smaller than the square: as it is")
            << encoded(QSize(40, 30), "PNG") << 100 << QSize(40, 30);
        QTest::newRow("one side shorter than the square: as it is")
            << encoded(QSize(180, 95), "PNG") << 100 << QSize(180, 95);
        QTest::newRow("no side: its own size") << encoded(QSize(640, 480), "JPEG") << 0 << QSize(640, 480);
    }
    void coversTheSquareItIsDrawnIn() {
        QFETCH(QByteArray, data);
        QFETCH(int, side);
        QFETCH(QSize, size);
        const std::optional<QImage> picture = ContactPicture::decode(data, side);
        QVERIFY(picture);
        QCOMPARE(picture->size(), size);
        // Still the same way round.
        QVERIFY(picture->pixelColor(2, picture->height() / 2).red() > 200);
        QVERIFY(picture->pixelColor(picture->width() - 3, picture->height() / 2).blue() > 200);
    }

    void refusesWhatIsNoPictureOrTooLarge_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("side");
        QTest::newRow("empty") << QByteArray() << 100;
        QTest::newRow("not a picture") << QByteArray("not a picture") << 100;
        QTest::newRow("truncated") << encoded(QSize(200, 200), "PNG").left(60) << 100;
        // More pixels than any camera takes: refused before any decoding.
        QTest::newRow("declares 30000 x 30000") << jpegDeclaring(QSize(30000, 30000)) << 100;
        QTest::newRow("declares 60000 x 60000, read whole") << jpegDeclaring(QSize(60000, 60000)) << 0;
        // Within that bound, but read whole it would need a gigabyte.
        QTest::newRow("declares 16000 x 16000, read whole") << jpegDeclaring(QSize(16000, 16000)) << 0;

        // Every scan is read over the whole frame, however small the picture is read
        // to: scans without end hold the decoder for a minute.
        QTest::newRow("JPEG of more scans than any encoder writes")
            << withLastScanRepeated(encoded(QSize(64, 48), "JPEG", true),
                                    ContactPicture::maximumJpegScans - 9)
            << 100;
        QTest::newRow("JPEG of 4096 x 4096 with its last scan repeated 2000 times")
            << withLastScanRepeated(progressiveDeclaring(QSize(4096, 4096)), 2000) << 100;
        // Within the memory budget, but a frame too large to keep whole while its
        // scans are read: the 441 bytes of progressive CMYK that a hostile SVG embeds,
        // and a colour photo of 67 megapixels.
        QTest::newRow("progressive CMYK declaring 5600 x 5600")
            << declaring(cmykProgressive(), QSize(5600, 5600)) << 100;
        QTest::newRow("progressive declaring 8192 x 8192") << progressiveDeclaring(QSize(8192, 8192)) << 100;
        // A frame it may keep, but too many blocks in all its scans.
        QTest::newRow("progressive CMYK declaring 4096 x 4096 with 14 scans more")
            << withLastScanRepeated(declaring(cmykProgressive(), QSize(4096, 4096)), 14) << 100;
        // Decoded pixel by pixel however small they are read.
        QTest::newRow("PNG declaring 5000 x 5000") << png(QSize(5000, 5000), {}) << 100;
        // 2^32 pixels, all their rows there (8 MB of them): counted in 32 bits, none.
        QTest::newRow("PNG of 65536 x 65536 grey with alpha")
            << png(QSize(65536, 65536), {.colourType = 4}) << 100;
        QTest::newRow("GIF of 5000 x 5000")
            << gif(QSize(5000, 5000), QRect(0, 0, 5000, 5000), lzw({{0, 1}})) << 100;
        // Fewer pixels, but more bytes of them at full size than decoding and scaling
        // may go over: sixteen bits a sample, scaled from a premultiplied copy, and a
        // transparent GIF, likewise.
        QTest::newRow("16-bit PNG with alpha of 3000 x 3000")
            << png(QSize(3000, 3000), {.depth = 16, .colourType = 6}) << 100;
        QTest::newRow("transparent GIF of 4000 x 4000")
            << gif(QSize(4000, 4000), QRect(0, 0, 4000, 4000), lzw({{0, 4000 * 4000}}), {.transparent = true})
            << 100;
        QTest::newRow("GIF frame spelling more pixels than it has")
            << gif(QSize(1, 1), QRect(0, 0, 1, 1), lzw({{0, 20'000'000}})) << 100;
        // Fewer codes than the frame has pixels, but each spelling thousands.
        QTest::newRow("GIF of 1024 x 1024 spelling 100 million pixels")
            << gif(QSize(1024, 1024), QRect(0, 0, 1024, 1024), lzw({{0, 100'000'000}})) << 100;
    }
    void refusesWhatIsNoPictureOrTooLarge() {
        QFETCH(QByteArray, data);
        QFETCH(int, side);
        QVERIFY(!ContactPicture::decode(data, side));
    }

    // Only JPEG, PNG and GIF are read, told from their own bytes, and only when their
    // headers tell the truth about what decoding them takes.
    void refusesWhatHidesItsCost_data() {
        QTest::addColumn<QByteArray>("data");
        const QByteArray jpeg = encoded(QSize(64, 48), "JPEG");
        // Formats other decoders read; their costs are not known before decoding.
        QTest::newRow("BMP") << encoded(QSize(300, 300), "BMP");
        QTest::newRow("PPM") << encoded(QSize(300, 300), "PPM");
        QTest::newRow("XPM") << encoded(QSize(30, 30), "XPM");
        QTest::newRow("icon") << encoded(QSize(64, 64), "ICO");
        // Qt's SVG reader decodes every picture an SVG embeds, whole and unbounded.
        QTest::newRow("SVG embedding eight JPEGs") << svgDrawing(jpeg, 8);
        QTest::newRow("icon saying 16 x 16, holding a PNG of 2000 x 2000")
            << iconHolding(png(QSize(2000, 2000), {}), QSize(16, 16));
        QTest::newRow("PNG without its header") << encoded(QSize(300, 300), "PNG").remove(8, 25);
        QTest::newRow("PNG with its header second") << png(QSize(300, 300), {.headerFirst = false});
        QTest::newRow("PNG of a depth its colours do not have")
            << png(QSize(300, 300), {.depth = 4, .colourType = 2});
        QTest::newRow("GIF frame beyond its screen")
            << gif(QSize(16, 16), QRect(0, 0, 2000, 2000), lzw({{0, 2000 * 2000}}));
        QTest::newRow("GIF frame partly beyond its screen")
            << gif(QSize(300, 300), QRect(200, 0, 300, 300), lzw({{0, 300 * 300}}));
        QTest::newRow("GIF without a frame") << gif(QSize(300, 300), QRect(), {}).first(6 + 7 + 12) + ';';
    }
    void refusesWhatHidesItsCost() {
        QFETCH(QByteArray, data);
        QVERIFY(!ContactPicture::decode(data, 100));
        QVERIFY(!ContactPicture::decode(data, 0));
    }

    // Where a GIF's screen says 0, readers take the frame's far edge instead, and Qt
    // reads codes of up to twelve bits whatever the colours: such GIFs are read, with
    // the bounds of any other.
    void readsGifsAsQtDoes_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QSize>("size"); // none: refused
        const QSize size(300, 200);
        const QRect frame(QPoint(), size);
        QTest::newRow("screen of nothing") << gif(QSize(0, 0), frame, lzw(halves(size))) << QSize(150, 100);
        QTest::newRow("screen of nothing, the frame off its corner")
            << gif(QSize(0, 0), QRect(QPoint(100, 50), size), lzw(halves(size))) << QSize(160, 100);
        QTest::newRow("screen of no width")
            << gif(QSize(0, 200), frame, lzw(halves(size))) << QSize(150, 100);
        QTest::newRow("codes of 9 bits") << gif(size, frame, lzw(halves(size), 9)) << QSize(150, 100);
        QTest::newRow("codes of 12 bits") << gif(size, frame, lzw(halves(size), 12)) << QSize(150, 100);
        QTest::newRow("screen of nothing, a frame of 5000 x 5000")
            << gif(QSize(0, 0), QRect(0, 0, 5000, 5000), lzw({{0, 5000 * 5000}})) << QSize();
        QTest::newRow("screen of nothing, a frame spelling more pixels than it has")
            << gif(QSize(0, 0), QRect(0, 0, 1, 1), lzw({{0, 20'000'000}})) << QSize();
        QTest::newRow("screen of no width, a frame below its height")
            << gif(QSize(0, 100), frame, lzw(halves(size))) << QSize();
        QTest::newRow("codes of 9 bits spelling more pixels than the frame has")
            << gif(QSize(1, 1), QRect(0, 0, 1, 1), lzw({{0, 20'000'000}}, 9)) << QSize();
        QTest::newRow("codes of 12 bits spelling more pixels than the frame has")
            << gif(QSize(1, 1), QRect(0, 0, 1, 1), lzw({{0, 10'000}}, 12)) << QSize();
    }
    void readsGifsAsQtDoes() {
        QFETCH(QByteArray, data);
        QFETCH(QSize, size);
        const std::optional<QImage> picture = ContactPicture::decode(data, 100);
        QCOMPARE(picture.has_value(), size.isValid());
        if (!picture)
            return;
        QCOMPARE(picture->size(), size);
        // Red on the left, blue on the right, as written.
        QVERIFY(picture->pixelColor(2, picture->height() - 2).red() > 200);
        QVERIFY(picture->pixelColor(picture->width() - 3, picture->height() - 2).blue() > 200);
    }

    // A view shows the centred square of a photo: of a strip, only a part about twice
    // as long as it is wide is kept, and it is drawn just as the whole strip was.
    void keepsWhatTheViewsShow_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("PNG of 167772 x 100") << png(QSize(167772, 100), {}) << 200 << QSize(200, 100);
        QTest::newRow("PNG of 3001 x 100") << encoded(QSize(3001, 100), "PNG") << 200 << QSize(201, 100);
        QTest::newRow("PNG of 202 x 100") << encoded(QSize(202, 100), "PNG") << 200 << QSize(200, 100);
        QTest::newRow("PNG of 6000 x 300, scaled")
            << encoded(QSize(6000, 300), "PNG") << 100 << QSize(200, 100);
        QTest::newRow("grey PNG of 100 x 3000")
            << encoded(QSize(100, 3000), "PNG", false, QImage::Format_Grayscale8) << 200 << QSize(100, 200);
        QTest::newRow("JPEG of 3000 x 100") << encoded(QSize(3000, 100), "JPEG") << 200 << QSize(200, 100);
        QTest::newRow("JPEG of 3001 x 150, scaled")
            << encoded(QSize(3001, 150), "JPEG") << 100 << QSize(200, 100);
        QTest::newRow("grey JPEG of 99 x 2999")
            << encoded(QSize(99, 2999), "JPEG", false, QImage::Format_Grayscale8) << 200 << QSize(99, 199);
        QTest::newRow("GIF of 25599 x 100") << gifHalves(QSize(25599, 100)) << 200 << QSize(201, 100);
        QTest::newRow("GIF of 1000 x 4001, scaled") << gifHalves(QSize(1000, 4001)) << 200 << QSize(200, 400);
        // Ordinary shapes are kept whole.
        QTest::newRow("JPEG of 4:3") << encoded(QSize(400, 300), "JPEG") << 100 << QSize(133, 100);
        QTest::newRow("PNG of 2:1 and a pixel") << encoded(QSize(201, 100), "PNG") << 200 << QSize(201, 100);
        QTest::newRow("PNG of 2:1, scaled") << encoded(QSize(800, 400), "PNG") << 100 << QSize(200, 100);
    }
    void keepsWhatTheViewsShow() {
        QFETCH(QByteArray, data);
        QFETCH(int, side);
        QFETCH(QSize, kept);
        const std::optional<QImage> picture = ContactPicture::decode(data, side);
        QVERIFY(picture);
        QCOMPARE(picture->size(), kept);
        // Drawn at the size it was read for, in the hive, and smaller, in the list.
        const QImage whole = wholePicture(data, side);
        for (const int drawn : {side, 36})
            QCOMPARE(circle(*picture, drawn), circle(whole, drawn));
    }

    void boundsTheDecodingByTheMemoryItTakes_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("side");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QSize>("size"); // none: refused
        const qint64 budget = ContactPicture::decoderBudget;
        const qint64 small = qint64(64) << 20;
        const qint64 megabyte = qint64(1) << 20;
        // Within the pixels allowed, but a progressive frame keeps every coefficient
        // of the size it declares however small it is read: two gigabytes in CMYK,
        // eight hundred megabytes in YCbCr with halved colour.
        QTest::newRow("progressive CMYK declaring 16384 x 16384")
            << declaring(cmykProgressive(), QSize(16384, 16384)) << 200 << budget << QSize();
        QTest::newRow("progressive YCbCr declaring 16384 x 16384")
            << progressiveDeclaring(QSize(16384, 16384)) << 200 << budget << QSize();
        // A baseline frame is decoded a band at a time, straight to an eighth of its size.
        QTest::newRow("baseline declaring 16384 x 16384")
            << jpegDeclaring(QSize(16384, 16384)) << 200 << budget << QSize(200, 200);
        // Twelve megapixels in the form that takes the most: progressive, four
        // components at full resolution (a hundred megabytes of coefficients).
        QTest::newRow("progressive CMYK declaring 4032 x 3024")
            << declaring(cmykProgressive(), QSize(4032, 3024)) << 200 << budget << QSize(266, 200);
        QTest::newRow("progressive CMYK declaring 4032 x 3024, a smaller budget")
            << declaring(cmykProgressive(), QSize(4032, 3024)) << 200 << small << QSize();
        QTest::newRow("baseline camera photo, a smaller budget")
            << encoded(QSize(4032, 3024), "JPEG") << 200 << small << QSize(266, 200);
        // Read to six eighths of its size, then scaled the rest of the way: the scaled
        // copy counts beside the frame (a frame of 198 KB, a scaled copy of 156 KB).
        QTest::newRow("JPEG scaled after reading, its frame fitting but not its scaled copy")
            << encoded(QSize(300, 300), "JPEG") << 200 << 300 * 1024LL << QSize();
        QTest::newRow("JPEG scaled after reading, both fitting")
            << encoded(QSize(300, 300), "JPEG") << 200 << 450 * 1024LL << QSize(200, 200);
        QTest::newRow("PNG of 4096 x 4096, the most pixels allowed")
            << png(QSize(4096, 4096), {}) << 100 << budget << QSize(100, 100);
        // Eight-bit colour PNGs are scaled row by row as they are read.
        QTest::newRow("PNG of 16 megabytes, read to 100 x 100 within 8 megabytes")
            << encoded(QSize(2000, 2000), "PNG") << 100 << 8 * megabyte << QSize(100, 100);
        QTest::newRow("PNG of 16 megabytes, read whole, an 8 megabyte budget")
            << encoded(QSize(2000, 2000), "PNG") << 0 << 8 * megabyte << QSize();
        // Other PNGs are read whole, then scaled from a copy of four or eight bytes a
        // pixel: sixteen bits a sample make eight bytes a pixel, and a grey picture of
        // one byte a pixel is scaled from a copy of four.
        QTest::newRow("16-bit PNG of 1000 x 1000 read whole, 6 megabytes")
            << png(QSize(1000, 1000), {.depth = 16}) << 0 << 6 * megabyte << QSize();
        QTest::newRow("16-bit PNG of 1000 x 1000 read whole, 9 megabytes")
            << png(QSize(1000, 1000), {.depth = 16}) << 0 << 9 * megabyte << QSize(1000, 1000);
        QTest::newRow("16-bit PNG with alpha of 1000 x 1000 scaled, 12 megabytes")
            << png(QSize(1000, 1000), {.depth = 16, .colourType = 6}) << 100 << 12 * megabyte << QSize();
        QTest::newRow("16-bit PNG with alpha of 1000 x 1000 scaled, 18 megabytes")
            << png(QSize(1000, 1000), {.depth = 16, .colourType = 6}) << 100 << 18 * megabyte
            << QSize(100, 100);
        QTest::newRow("grey PNG of 2000 x 2000 scaled, 18 megabytes")
            << png(QSize(2000, 2000), {.colourType = 0}) << 100 << 18 * megabyte << QSize();
        QTest::newRow("grey PNG of 2000 x 2000 scaled, 24 megabytes")
            << png(QSize(2000, 2000), {.colourType = 0}) << 100 << 24 * megabyte << QSize(100, 100);
        QTest::newRow("interlaced PNG of 1000 x 1000 scaled, 3 megabytes")
            << png(QSize(1000, 1000), {.interlaced = true}) << 100 << 3 * megabyte << QSize();
        // A GIF is decoded to its whole screen, whatever its frame covers.
        QTest::newRow("GIF screen of 2000 x 2000 with a small frame, 8 megabytes")
            << gif(QSize(2000, 2000), QRect(0, 0, 10, 10), lzw({{0, 100}})) << 0 << 8 * megabyte << QSize();
        QTest::newRow("GIF screen of 2000 x 2000 with a small frame, 20 megabytes")
            << gif(QSize(2000, 2000), QRect(0, 0, 10, 10), lzw({{0, 100}})) << 0 << 20 * megabyte
            << QSize(2000, 2000);
        QTest::newRow("transparent GIF of 1000 x 1000 scaled, 6 megabytes")
            << gif(QSize(1000, 1000), QRect(0, 0, 1000, 1000), lzw({{0, 1000 * 1000}}), {.transparent = true})
            << 100 << 6 * megabyte << QSize();
        QTest::newRow("transparent GIF of 1000 x 1000 scaled, 9 megabytes")
            << gif(QSize(1000, 1000), QRect(0, 0, 1000, 1000), lzw({{0, 1000 * 1000}}), {.transparent = true})
            << 100 << 9 * megabyte << QSize(100, 100);
        QTest::newRow("GIF frame restoring what it covers, 6 megabytes")
            << gif(QSize(1000, 1000), QRect(0, 0, 1000, 1000), lzw({{0, 1000 * 1000}}),
                   {.restoresPrevious = true})
            << 0 << 6 * megabyte << QSize();
        QTest::newRow("progressive CMYK as it is") << cmykProgressive() << 0 << budget << QSize(64, 48);
    }
    void boundsTheDecodingByTheMemoryItTakes() {
        QFETCH(QByteArray, data);
        QFETCH(int, side);
        QFETCH(qint64, budget);
        QFETCH(QSize, size);
        const std::optional<QImage> picture = ContactPicture::decode(data, side, budget);
        QCOMPARE(picture.has_value(), size.isValid());
        if (picture)
            QCOMPARE(picture->size(), size);
    }

    // Once libpng has a PNG's rows it inflates all the image data left to check that
    // none is, a thousand bytes for each compressed one: data going on past the rows is
    // refused. Data that ends with the rows is read however it is compressed.
    void readsImageDataThatEndsWithItsRows_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QSize>("size"); // none: refused
        const qint64 pastRows = qint64(64) << 20;
        QTest::newRow("1 x 1 going on for 64 MB past its row")
            << png(QSize(1, 1), {.dataPastRows = pastRows}) << QSize();
        QTest::newRow("interlaced 300 x 200 going on for 64 MB")
            << png(QSize(300, 200), {.interlaced = true, .dataPastRows = pastRows}) << QSize();
        QTest::newRow("palette 300 x 200 going on for 64 MB")
            << png(QSize(300, 200), {.colourType = 3, .dataPastRows = pastRows}) << QSize();
        // An encoder that writes a row too many.
        QTest::newRow("300 x 200 with a row more")
            << png(QSize(300, 200), {.dataPastRows = 1 + 3 * 300}) << QSize(150, 100);
        QTest::newRow("interlaced 301 x 203")
            << png(QSize(301, 203), {.interlaced = true}) << QSize(148, 100);
        QTest::newRow("16-bit grey interlaced 301 x 203")
            << png(QSize(301, 203), {.depth = 16, .colourType = 0, .interlaced = true}) << QSize(148, 100);
        QTest::newRow("1-bit grey 301 x 203")
            << png(QSize(301, 203), {.depth = 1, .colourType = 0}) << QSize(148, 100);
        // Not compressed: the longest data honest rows come in.
        QTest::newRow("stored, a block a row") << png(QSize(300, 200), {.stored = true}) << QSize(150, 100);
        QTest::newRow("stored, 70000 x 2") << png(QSize(70000, 2), {.stored = true}) << QSize(4, 2);
    }
    void readsImageDataThatEndsWithItsRows() {
        QFETCH(QByteArray, data);
        QFETCH(QSize, size);
        const std::optional<QImage> picture = ContactPicture::decode(data, 100);
        QCOMPARE(picture.has_value(), size.isValid());
        if (picture)
            QCOMPARE(picture->size(), size);
    }

    // The transparency chunk is among those the pixels are made of: without it a
    // transparent colour comes out opaque.
    void keepsTheTransparentColour_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("colourType");
        QTest::newRow("palette") << 8 << 3;
        QTest::newRow("1-bit palette") << 1 << 3;
        QTest::newRow("grey") << 8 << 0;
        QTest::newRow("16-bit grey") << 16 << 0;
        QTest::newRow("colour") << 8 << 2;
    }
    void keepsTheTransparentColour() {
        QFETCH(int, depth);
        QFETCH(int, colourType);
        // Every sample 0: the transparent colour (the first palette entry, or black).
        const QByteArray data =
            png(QSize(4, 3), {.depth = depth, .colourType = colourType, .transparentColour = true});
        const std::optional<QImage> picture = ContactPicture::decode(data);
        QVERIFY(picture);
        QCOMPARE(picture->pixelColor(1, 1).alpha(), 0);
    }

    // Only the chunks a PNG's pixels are made of are read: text it carries, packed a
    // thousandfold before its image data or after it, is never unpacked.
    void readsOnlyWhatThePixelsAreMadeOf() {
        const QByteArray plain = encoded(QSize(64, 48), "PNG");
        const QByteArray withText = withCompressedText(plain, QByteArray(1 << 20, 'A'));
        QVERIFY(withText.size() < plain.size() + 8192);
        const std::optional<QImage> picture = ContactPicture::decode(withText);
        QVERIFY(picture);
        QCOMPARE(picture->textKeys(), QStringList());
        QCOMPARE(*picture, *ContactPicture::decode(plain));
        // Cut in its text, it is refused as any truncated picture.
        QVERIFY(!ContactPicture::decode(withText.left(withText.indexOf("zTXt") + 40)));
    }

    void coveringSizes_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("covering");
        QTest::newRow("landscape") << QSize(400, 300) << 100 << QSize(133, 100);
        QTest::newRow("portrait") << QSize(300, 400) << 100 << QSize(100, 133);
        QTest::newRow("square") << QSize(300, 300) << 72 << QSize(72, 72);
        QTest::newRow("shorter side fits") << QSize(1000, 80) << 100 << QSize(1000, 80);
        QTest::newRow("no side") << QSize(300, 400) << 0 << QSize(300, 400);
        QTest::newRow("empty") << QSize() << 100 << QSize();
    }
    void coveringSizes() {
        QFETCH(QSize, size);
        QFETCH(int, side);
        QFETCH(QSize, covering);
        QCOMPARE(ContactPicture::coveringSize(size, side), covering);
    }
};

VELK_TEST_MAIN(ContactPictureTest)
#include "tst_contactpicture.moc"
