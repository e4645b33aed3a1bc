#include "systemtraystatusitem.h"

#include "statusitemimage.h"

#include <QMenu>

SystemTrayStatusItem::SystemTrayStatusItem(QObject* parent)
    : StatusItem(parent), m_hasButton(QSystemTrayIcon::isSystemTrayAvailable()) {
    connect(&m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The context menu has its own button; every other click is the item's action.
        if (reason != QSystemTrayIcon::Context)
            Q_EMIT clicked();
    });
}

void SystemTrayStatusItem::setImage(const QImage& image) {
    m_image = image;
    redraw();
}

void SystemTrayStatusItem::setTitle(const QString& title) {
    m_title = title;
    redraw();
}

void SystemTrayStatusItem::setToolTip(const QString& toolTip) {
    m_trayIcon.setToolTip(toolTip);
}

void SystemTrayStatusItem::setLength(qreal) {
    // A tray gives every item the same square, whatever length the item asks for.
}

void SystemTrayStatusItem::setMenu(QMenu* menu) {
    m_trayIcon.setContextMenu(menu);
}

void SystemTrayStatusItem::redraw() {
    if (!m_hasButton || m_image.isNull())
        return;
    m_trayIcon.setIcon(StatusItemImage::trayIcon(m_image, m_title));
    m_trayIcon.show();
}
