/*
 * Checks the message boxes that Alerts shapes. Alerts::fitToText must keep a box narrower than
 * Alerts::maximumWidth while its title and texts fit in one line each, and reach exactly that
 * width when text has to wrap. Alerts::shownTitle must name the application display name set in
 * initTestCase. Each row builds a real, shown QMessageBox and measures its informative label.
 */
#include "alertcheck.h"
#include "alerts.h"
#include "testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <memory>

namespace {

// A box as the application builds its alerts, fitted and open (not blocking).
std::unique_ptr<QMessageBox> openAlert(const QString& title, const QString& text,
                                       const QString& informativeText, QMessageBox::Icon icon) {
    // Built as the application builds its boxes (icon, title, text, one Ok button), so the sizes
    // measured here are the ones users see.
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::Ok);
    box->setInformativeText(informativeText);
    Alerts::fitToText(*box);
    // open() shows the box and returns at once, unlike exec(), so the test keeps control while the
    // box is on screen.
    box->open();
    return box;
}

// Returns the first child label whose text matches exactly, or nullptr when no label shows that
// text.
QLabel* labelShowing(const QMessageBox& box, const QString& text) {
    for (QLabel* label : box.findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

class AlertsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every expected shown title below ends in this name, so it must be set before any row runs.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("VELK")); }

    void anAlertIsAsWideAsItsTitleAndTextsNeed_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informativeText");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("a sentence under a short heading")
            << QString() << "Update Error!"
            << "The update server answered 404 (Not Found)." << QMessageBox::Warning << false;
        // The informative text is longer than the widest box allows, so it must wrap, and the box
        // must grow to exactly maximumWidth.
        QTest::newRow("a title as long as the heading, two sentences")
            << "UserDefaults Reset"
            << "UserDefaults Reset"
            << "All UserDefaults have been reset to their initial values. The app will now quit."
            << QMessageBox::Information << true;
        QTest::newRow("a long title over short texts") << "A title longer than what the box says"
                                                       << "Done."
                                                       << "Yes." << QMessageBox::NoIcon << false;
        // Six copies of one sentence make a paragraph that cannot fit on one line at any permitted
        // width.
        QTest::newRow("a paragraph") << QString() << "Update Error!"
                                     << QStringLiteral("The update feed could not be read. ").repeated(6)
                                     << QMessageBox::Warning << true;
        // One explicit newline makes two lines with no wrapping. The line count check adds 1 for
        // each newline, so this row expects at most 2 lines.
        QTest::newRow("lines of their own")
            << QString() << "Update Error!"
            << "The update server answered 404.\nTry again later." << QMessageBox::Warning << false;
        QTest::newRow("no informative text")
            << QString() << "You're up to date!" << QString() << QMessageBox::Information << false;
    }

    void anAlertIsAsWideAsItsTitleAndTextsNeed() {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, informativeText);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(bool, wraps);
        const auto box = openAlert(title, text, informativeText, icon);
        // Showing may complete after open() returns, so this polls for up to 10 seconds before the
        // label sizes are read.
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 10000);
        const QStringList problems = AlertCheck::problems(*box);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        // Only what does not fit the widest alert wraps, and then within it.
        if (wraps)
            QCOMPARE(box->width(), Alerts::maximumWidth);
        else
            QVERIFY(box->width() < Alerts::maximumWidth);
        if (!informativeText.isEmpty()) {
            const QLabel* informative = labelShowing(*box, informativeText);
            QVERIFY(informative);
            const QMargins margins = informative->contentsMargins();
            // The label's text height over its line spacing gives the line count. For example,
            // heightForWidth 62 with margins 1 and 1, at line spacing 20, gives 60 / 20 = 3 lines.
            const int lines =
                (informative->heightForWidth(informative->width()) - margins.top() - margins.bottom()) /
                informative->fontMetrics().lineSpacing();
            // Wrapping means more lines than the newlines alone make. For "lines of their own", 2
            // lines against 1 newline + 1 counts as no wrap.
            QCOMPARE(lines > informativeText.count(QLatin1Char('\n')) + 1, wraps);
        }
    }

    void theShownTitleNamesTheApplication_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // A title and the application name are joined by a spaced em dash.
        QTest::newRow("a title") << "UserDefaults Reset" << QStringLiteral("UserDefaults Reset \u2014 VELK");
        QTest::newRow("no title") << QString() << "VELK";
        // When the title already contains the name, it is shown unchanged rather than having the
        // name added a second time.
        QTest::newRow("the application's name already") << "About VELK"
                                                        << "About VELK";
    }
    void theShownTitleNamesTheApplication() {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QMessageBox box(QMessageBox::NoIcon, title, QStringLiteral("Text"));
        QCOMPARE(Alerts::shownTitle(box), shown);
    }
};

// QMessageBox is a widget, so this needs a QApplication. VELK_GUI_TEST_MAIN only creates a
// QGuiApplication, which cannot host widgets.
int main(int argc, char** argv) {
    TestSupport::prepareTestProcess();
    QApplication app(argc, argv);
    AlertsTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_alerts.moc"
