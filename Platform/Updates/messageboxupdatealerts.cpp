/*
 * Shows each update alert as a desktop message box without blocking. Each method builds a box
 * owned by a unique_ptr in its coroutine frame, fills in text and buttons, and awaits present.
 * present opens the box and resumes when the box emits finished. The box is destroyed when the
 * coroutine completes.
 */
#include "updatealerts.h"

#include "alerts.h"

#include <QApplication>
#include <QCoroSignal>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Prefers the display name and falls back to the plain application name when none is set.
QString applicationName() {
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

// Shows the box without a nested event loop and finishes when it is dismissed;
// answers the button that closed it.
QCoro::Task<QAbstractButton*> present(QMessageBox* box) {
    // The unique_ptr owns the box. Deleting it on close would free it a second time when the
    // coroutine ends.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    Alerts::fitToText(*box);
    box->open();
    co_await qCoro(box, &QMessageBox::finished);
    co_return box->clickedButton();
}

} // namespace

QCoro::Task<void> MessageBoxUpdateAlerts::showUpToDate(QString currentVersion) {
    const std::unique_ptr<QMessageBox> box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Information);
    box->setText(QStringLiteral("You're up to date!"));
    box->setInformativeText(QStringLiteral("%1 %2 is currently the newest version available.")
                                .arg(applicationName(), currentVersion));
    box->addButton(QMessageBox::Ok);
    co_await present(box.get());
}

QCoro::Task<bool> MessageBoxUpdateAlerts::showUpdateAvailable(AppcastItem update, QString currentVersion) {
    const std::unique_ptr<QMessageBox> box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Information);
    box->setText(QStringLiteral("A new version of %1 is available!").arg(applicationName()));
    QString details = QStringLiteral("%1 %2 is now available—you have %3.")
                          .arg(applicationName(), update.displayVersion(), currentVersion);
    // open stays null when there is no page, so the result is false whichever way the box is
    // closed.
    QPushButton* open = nullptr;
    // Opening is offered only when pageURL has a web address, the same test runCheck applies
    // before opening anything.
    if (update.pageURL()) {
        details += QStringLiteral(" Would you like to open its page?");
        open = box->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
        // The default button lets Return accept opening the page.
        box->setDefaultButton(open);
    } else {
        box->addButton(QMessageBox::Ok);
    }
    box->setInformativeText(details);
    QAbstractButton* clicked = co_await present(box.get());
    co_return open&& clicked == open;
}

QCoro::Task<void> MessageBoxUpdateAlerts::showError(QString message) {
    const std::unique_ptr<QMessageBox> box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setText(QStringLiteral("Update Error!"));
    box->setInformativeText(message);
    box->addButton(QMessageBox::Ok);
    co_await present(box.get());
}
