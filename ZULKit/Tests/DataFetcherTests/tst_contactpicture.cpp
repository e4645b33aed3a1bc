#include "contactpicture.h"
#include "testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

namespace {

// A picture of the given size: a left half red, a right half blue, so a scaled
// copy still shows which way round it is.
QByteArray encoded(QSize size, const char* format, bool progressive = false) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A progressive CMYK JPEG as ImageMagick writes it: 64 by 48, every component at
// full resolution, 3.8 KB.
QByteArray cmykProgressive() {
    QFile file(QStringLiteral(VELK_PICTURE_SAMPLES "/cmyk-progressive.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no sample picture");
    return file.readAll();
}

// The JPEG `bytes` with its frame header claiming another size: what a crafted card
// holds to make a reader allocate or decode far more than the file carries.
QByteArray declaring(QByteArray bytes, QSize declared) {
    for (qsizetype i = 2; i + 8 < bytes.size() && quint8(bytes.at(i)) == 0xFF;
         i += 2 + (quint8(bytes.at(i + 2)) << 8 | quint8(bytes.at(i + 3)))) {
        const auto marker = quint8(bytes.at(i + 1));
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            bytes[i + 5] = char(declared.height() >> 8);
            bytes[i + 6] = char(declared.height() & 0xFF);
            bytes[i + 7] = char(declared.width() >> 8);
            bytes[i + 8] = char(declared.width() & 0xFF);
            return bytes;
        }
    }
    qFatal("no frame header");
}

QByteArray jpegDeclaring(QSize declared) {
    return declaring(encoded(QSize(64, 48), "JPEG"), declared);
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
        QTest::newRow("smaller than the square: as it is")
            << encoded(QSize(40, 30), "PNG") << 100 << QSize(40, 30);
        QTest::newRow("one side shorter than the square: as it is")
            << encoded(QSize(400, 50), "PNG") << 100 << QSize(400, 50);
        QTest::newRow("no side: its own size") << encoded(QSize(640, 480), "JPEG") << 0 << QSize(640, 480);
        QTest::newRow("BMP") << encoded(QSize(300, 300), "BMP") << 100 << QSize(100, 100);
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
    }
    void refusesWhatIsNoPictureOrTooLarge() {
        QFETCH(QByteArray, data);
        QFETCH(int, side);
        QVERIFY(!ContactPicture::decode(data, side));
    }

    void boundsTheDecodingByTheMemoryItTakes_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("side");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QSize>("size"); // none: refused
        const qint64 budget = ContactPicture::decoderBudget;
        const qint64 small = qint64(64) << 20;
        // Within the pixels allowed, but a progressive frame keeps every coefficient
        // of the size it declares however small it is read: two gigabytes in CMYK,
        // eight hundred megabytes in YCbCr with halved colour.
        QTest::newRow("progressive CMYK declaring 16384 x 16384")
            << declaring(cmykProgressive(), QSize(16384, 16384)) << 200 << budget << QSize();
        QTest::newRow("progressive YCbCr declaring 16384 x 16384")
            << declaring(encoded(QSize(64, 48), "JPEG", true), QSize(16384, 16384)) << 200 << budget
            << QSize();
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
        // Other formats are decoded whole, then scaled.
        QTest::newRow("PNG of 16 megabytes, an 8 megabyte budget")
            << encoded(QSize(2000, 2000), "PNG") << 100 << (qint64(8) << 20) << QSize();
        QTest::newRow("PNG of 16 megabytes")
            << encoded(QSize(2000, 2000), "PNG") << 100 << budget << QSize(100, 100);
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
