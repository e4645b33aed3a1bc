#include "contactpicture.h"
#include "testsupport.h"

#include <QBuffer>
#include <QPainter>

namespace {

// A picture of the given size: a left half red, a right half blue, so a scaled
// copy still shows which way round it is.
QByteArray encoded(QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A small JPEG whose frame header claims another size: what a crafted card holds
// to make a reader allocate or decode far more than the file carries.
QByteArray jpegDeclaring(QSize declared) {
    QByteArray bytes = encoded(QSize(64, 48), "JPEG");
    for (qsizetype i = 0; i + 8 < bytes.size(); ++i) {
        const auto marker = quint8(bytes.at(i + 1));
        if (quint8(bytes.at(i)) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            bytes[i + 5] = char(declared.height() >> 8);
            bytes[i + 6] = char(declared.height() & 0xFF);
            bytes[i + 7] = char(declared.width() >> 8);
            bytes[i + 8] = char(declared.width() & 0xFF);
            return bytes;
        }
    }
    qFatal("no frame header");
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
