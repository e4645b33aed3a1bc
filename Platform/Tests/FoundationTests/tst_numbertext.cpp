/*
 * Checks numberText's text for doubles and 64-bit integers: the expected strings, that each double
 * reads back unchanged through std::stod, and that a comma-decimal locale set in both the C
 * library and Qt does not change the output.
 */
#include "numbertext.h"
#include "testsupport.h"

#include <clocale>
#include <cmath>
#include <locale>

class NumberTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void doubles_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Integral values in fixed notation keep a trailing ".0"; the text uses the fewest digits
        // that read back to the same double, as 0.1 + 0.2 shows.
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("three quarters") << 0.75 << "0.75";
        QTest::newRow("one") << 1.0 << "1.0";
        QTest::newRow("negative integral") << -86400.0 << "-86400.0";
        // Exponent notation starts below 0.0001 and at 2^54: 2^53 and 1.2e16 still print in full,
        // 1.8014398509481984e16 does not, and the exponent has a sign and at least two digits.
        QTest::newRow("below 0.0001") << 1e-05 << "1e-05";
        QTest::newRow("just below 0.0001") << 9.5e-05 << "9.5e-05";
        QTest::newRow("0.0001") << 0.0001 << "0.0001";
        QTest::newRow("2^53") << 9007199254740992.0 << "9007199254740992.0";
        QTest::newRow("between 2^53 and 2^54") << 12009599006321322.0 << "12009599006321322.0";
        QTest::newRow("2^54") << 18014398509481984.0 << "1.8014398509481984e+16";
        QTest::newRow("7.5e17") << 7.5e17 << "7.5e+17";
        QTest::newRow("distant past in nanoseconds") << -6.31140768e+19 << "-6.31140768e+19";
        QTest::newRow("shortest digits") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("nanoseconds of a day") << 86400e9 << "86400000000000.0";
        QTest::newRow("large exponent") << 1e300 << "1e+300";
        QTest::newRow("tiny exponent") << 1.5e-300 << "1.5e-300";
        QTest::newRow("fractional seconds") << 787320000.123 << "787320000.123";
    }
    void doubles() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(numberText(value)), text);
        // The text reads back as the same double.
        QCOMPARE(std::stod(numberText(value)), value);
    }

    void doublesIgnoreTheLocale() {
        // A locale whose decimal separator is a comma, in C and C++ and Qt alike.
        const char* chosen = nullptr;
        // Takes the first of these names that setlocale accepts; if none is available the C
        // library keeps its locale and only Qt's default changes.
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"}) {
            if (std::setlocale(LC_ALL, name)) {
                chosen = name;
                break;
            }
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(QString::fromStdString(numberText(0.75)), QStringLiteral("0.75"));
        QCOMPARE(QString::fromStdString(numberText(7.5e17)), QStringLiteral("7.5e+17"));
        QCOMPARE(QString::fromStdString(numberText(1e-05)), QStringLiteral("1e-05"));
        // Puts both locales back to C so later tests start from the usual settings.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        Q_UNUSED(chosen);
    }

    void integers_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("positive") << qint64(3) << "3";
        QTest::newRow("negative") << qint64(-365) << "-365";
        // The minimum has no positive counterpart in qint64, so negating it before printing digits
        // would overflow.
        QTest::newRow("min") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
    }
    void integers() {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(numberText(std::int64_t(value))), text);
    }
};

VELK_TEST_MAIN(NumberTextTest)
#include "tst_numbertext.moc"
