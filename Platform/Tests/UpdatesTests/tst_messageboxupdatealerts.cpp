/*
 * Exercises the message-box update alerts through real QMessageBox dialogs and checks what each
 * dialog showed. Each test calls answer before it starts an alert. answer queues a zero-delay
 * timer; once the event loop turns while the alert is awaited, the timer finds the visible box,
 * copies what it shows into a Seen record and clicks the named button. The test then compares the
 * awaited result and the recorded texts, buttons, icon and layout problems. The expected texts
 * contain the display name that initTestCase sets.
 */
#include "alertcheck.h"
#include "testsupport.h"
#include "updatealerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Returns the first visible QMessageBox among the top-level widgets, or null if none is up; hidden
// boxes are passed over.
QMessageBox* shownBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Strips the mnemonic ampersands and sorts the labels, so a comparison does not depend on the
// order the style lays the buttons out; "&Not Now" becomes "Not Now".
QStringList buttonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts.append(button->text().remove(QLatin1Char('&')));
    texts.sort();
    return texts;
}

// What the box showed; the box itself is gone once answered.
struct Seen {
    QString text;
    QString informativeText;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // What kept it from showing its title and texts whole.
    QStringList layoutProblems;
};

// Clicks the shown box's button with this text once the box is up.
void answer(const QString& text, Seen* seen) {
    *seen = {};
    // With a zero delay the lambda runs on the first event-loop turn after the alert starts, so
    // answer must be called before the alert is shown.
    QTimer::singleShot(0, [text, seen] {
        QMessageBox* box = nullptr;
        // The box can appear after the timer fires; this polls, processing events, for up to 10
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT((box = shownBox()) != nullptr, 10000);
        *seen = {box->text(), box->informativeText(), buttonTexts(box), box->icon(),
                 AlertCheck::problems(*box)};
        for (QAbstractButton* button : box->buttons()) {
            // Matches on the same ampersand-free label that buttonTexts records, so callers pass
            // plain text such as "OK".
            if (button->text().remove(QLatin1Char('&')) == text) {
                button->click();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no button \"%1\"").arg(text)));
    });
}

} // namespace

class MessageBoxUpdateAlertsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("VELK")); }

    void anAvailableUpdateOffersItsPage_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opens");
        // Each row names the button to click and the value showUpdateAvailable must resolve to.
        QTest::newRow("open") << "Open Release Page" << true;
        QTest::newRow("not now") << "Not Now" << false;
    }

    void anAvailableUpdateOffersItsPage() {
        QFETCH(QString, button);
        QFETCH(bool, opens);
        MessageBoxUpdateAlerts alerts;
        Seen box;
        answer(button, &box);
        // The informative text shows 2.0, taken from the third field, not the "200" in the second.
        const AppcastItem update{"Version 2.0", "200", "2.0", QUrl("https://velk.app/releases/2.0"), {}};
        QCOMPARE(TestSupport::await(alerts.showUpdateAvailable(update, "1.9")), opens);
        QCOMPARE(box.text, QStringLiteral("A new version of VELK is available!"));
        QCOMPARE(box.informativeText,
                 QStringLiteral("VELK 2.0 is now available—you have 1.9. Would you like to open its page?"));
        QCOMPARE(box.buttons, (QStringList{"Not Now", "Open Release Page"}));
        QVERIFY2(box.layoutProblems.isEmpty(), qPrintable(box.layoutProblems.join("; ")));
    }

    void anUpdateWithoutAPageOnlyTells() {
        MessageBoxUpdateAlerts alerts;
        Seen box;
        answer("OK", &box);
        // A file link and no notes link leave the item without a web page, so only OK is offered
        // and the result is false.
        const AppcastItem update{"Version 2.0", "2.0", {}, QUrl("file:///tmp/x"), {}};
        QCOMPARE(TestSupport::await(alerts.showUpdateAvailable(update, "1.9")), false);
        QCOMPARE(box.buttons, QStringList{"OK"});
    }

    void upToDateAndErrorsAreTold() {
        MessageBoxUpdateAlerts alerts;
        Seen box;
        answer("OK", &box);
        TestSupport::await(alerts.showUpToDate("1.9"));
        QCOMPARE(box.text, QStringLiteral("You're up to date!"));
        QCOMPARE(box.informativeText, QStringLiteral("VELK 1.9 is currently the newest version available."));
        QVERIFY2(box.layoutProblems.isEmpty(), qPrintable(box.layoutProblems.join("; ")));

        // Seen is reused: answer resets it before the second box.
        answer("OK", &box);
        TestSupport::await(alerts.showError("The update server answered 404 (Not Found)."));
        QCOMPARE(box.text, QStringLiteral("Update Error!"));
        QCOMPARE(box.informativeText, QStringLiteral("The update server answered 404 (Not Found)."));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.layoutProblems.isEmpty(), qPrintable(box.layoutProblems.join("; ")));
    }
};

int main(int argc, char** argv) {
    // Runs before the QApplication is constructed.
    TestSupport::prepareTestProcess();
    QApplication app(argc, argv);
    MessageBoxUpdateAlertsTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_messageboxupdatealerts.moc"
