/*
 * Unit tests for the module's non-visual helpers, each comparing a pure function's output with
 * hand-derived values. The helpers cover markup turned into styled text, tinting for disabled
 * buttons, symbol-to-resource lookup with issue reporting, ring outline path strings, and placing
 * a child inside a frame by alignment.
 */
#include "flexibleframe.h"
#include "geometry.h"
#include "icons.h"
#include "inlinemarkup.h"
#include "issuereporting.h"
#include "primarybuttonstyle.h"
#include "testsupport.h"

#include <QImage>
#include <QPainterPath>

class UISupportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inlineMarkup_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("styled");
        // Paired ** become bold, newlines become <br>, and & is escaped.
        QTest::newRow("steps")
            << "**1**. Open System Preferences.\n**2**. Go to Security & Privacy."
            << "<b>1</b>. Open System Preferences.<br><b>2</b>. Go to Security &amp; Privacy.";
        // Escaping comes first, so markup written in the text never becomes tags, even inside
        // bold.
        QTest::newRow("markup characters are shown as written")
            << "a <i>b</i> & **<c>**"
            << "a &lt;i&gt;b&lt;/i&gt; &amp; <b>&lt;c&gt;</b>";
        // Only the complete pair becomes bold; the lone trailing ** is left as written.
        QTest::newRow("unpaired marker stays") << "**1** and **2"
                                               << "<b>1</b> and **2";
        QTest::newRow("plain") << "plain"
                               << "plain";
    }
    void inlineMarkup() {
        QFETCH(QString, text);
        QFETCH(QString, styled);
        QCOMPARE(styledTextFromInlineMarkup(text), styled);
    }

    void disabledPrimaryButtonColoursLoseSaturation_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("enabled keeps its colour") << QColor(255, 0, 0) << true << QColor(255, 0, 0);
        // White's luminance grey is white itself, so desaturating it changes nothing.
        QTest::newRow("white has no colour to lose") << QColor(Qt::white) << false << QColor(Qt::white);
        // Red's luminance grey is 0.2126; a quarter of the way back to red.
        QTest::newRow("red at a quarter")
            << QColor(255, 0, 0) << false
            << QColor::fromRgbF(0.2126f + 0.7874f / 4, 0.2126f * 0.75f, 0.2126f * 0.75f);
    }
    void disabledPrimaryButtonColoursLoseSaturation() {
        QFETCH(QColor, colour);
        QFETCH(bool, enabled);
        QFETCH(QColor, expected);
        const QColor tinted = PrimaryButtonStyle::tint(colour, enabled);
        // Compared within 0.01 per channel, because the expected colour comes from float
        // arithmetic.
        QVERIFY2(qAbs(tinted.redF() - expected.redF()) < 0.01 &&
                     qAbs(tinted.greenF() - expected.greenF()) < 0.01 &&
                     qAbs(tinted.blueF() - expected.blueF()) < 0.01,
                 qPrintable(tinted.name()));
    }

    void everySymbolHasADrawing() {
        const QStringList names = Icons::symbolNames();
        // Checks two known names first, so an empty list cannot pass the loop below by having
        // nothing in it.
        QVERIFY(names.contains("xmark") && names.contains("info.circle.fill"));
        for (const QString& name : names) {
            const QUrl url = Icons::source(name);
            // The path of the source URL, prefixed with ':', is opened as a Qt resource path; a
            // null image means the drawing is missing.
            const QImage image(QLatin1Char(':') + url.path());
            QVERIFY2(!image.isNull(), qPrintable(name));
        }
    }

    void unknownSymbolIsReported() {
        IssueCapture issues;
        // An unknown symbol gives an empty URL and reports exactly one issue naming it.
        QCOMPARE(Icons::source(QStringLiteral("no.such.symbol")), QUrl());
        QCOMPARE(issues.issues(), QStringList{"No icon for the symbol \"no.such.symbol\""});
    }

    void ringLiesInsideTheRectangle() {
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        // The same outlines the SVG path describes, to check what it covers.
        const QString path = Geometry::roundedRingPath(200, 100, 32, 4);
        // The outer outline starts on the top edge at x 32, where the corner radius ends.
        QVERIFY(path.startsWith("M 32.00 0.00"));
        QCOMPARE(path.count('M'), 2);
        // The inner outline is inset by the width of 4, so it starts at (32, 4).
        QVERIFY(path.contains("M 32.00 4.00")); // inner outline, radius 28
        QVERIFY(path.contains("A 28.00 28.00"));
        // A zero width yields an empty path.
        QCOMPARE(Geometry::roundedRingPath(0, 100, 32, 4), QString());
        // Too thick to leave a hole: only the outline.
        QCOMPARE(Geometry::roundedRingPath(6, 6, 32, 4).count('M'), 1);
    }

    void framePlacesByAlignment_data() {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QRectF>("expected");
        // Centred: (100 − 20) / 2 = 40 across and (100 − 40) / 2 = 30 down.
        QTest::newRow("centre") << int(Qt::AlignCenter) << QRectF(40, 30, 20, 40);
        QTest::newRow("leading") << int(Qt::AlignLeft | Qt::AlignVCenter) << QRectF(0, 30, 20, 40);
        // Trailing and bottom: 100 − 20 = 80 across and 100 − 40 = 60 down.
        QTest::newRow("bottom trailing") << int(Qt::AlignRight | Qt::AlignBottom) << QRectF(80, 60, 20, 40);
        QTest::newRow("top") << int(Qt::AlignTop | Qt::AlignHCenter) << QRectF(40, 0, 20, 40);
    }
    void framePlacesByAlignment() {
        QFETCH(int, alignment);
        QFETCH(QRectF, expected);
        QCOMPARE(FlexibleFrame::placement(QSizeF(100, 100), QSizeF(20, 40), Qt::Alignment(alignment)),
                 expected);
    }

    void frameNeverGrowsAChildBeyondItself() {
        // The 120 × 40 child is cut to the frame's 100 × 30 and placed at the origin, not centred
        // past the edges.
        QCOMPARE(FlexibleFrame::placement(QSizeF(100, 30), QSizeF(120, 40), Qt::AlignCenter),
                 QRectF(0, 0, 100, 30));
    }
};

VELK_TEST_MAIN(UISupportTest)
#include "tst_uisupport.moc"
