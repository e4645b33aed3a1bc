#pragma once

#include "statusitem.h"

#include <QSystemTrayIcon>

class QMenu;

// The tray item as a QSystemTrayIcon. It has a button when the desktop has a tray
// at the time the item is made; the picture is the image with the title drawn in.
class SystemTrayStatusItem final : public StatusItem {
    Q_OBJECT
public:
    explicit SystemTrayStatusItem(QObject* parent = nullptr);

    [[nodiscard]] bool hasButton() const override { return m_hasButton; }
    void setImage(const QImage& image) override;
    void setTitle(const QString& title) override;
    void setToolTip(const QString& toolTip) override;
    void setLength(qreal length) override;
    void setMenu(QMenu* menu);

    [[nodiscard]] const QSystemTrayIcon& trayIcon() const { return m_trayIcon; }

private:
    void redraw();

    QSystemTrayIcon m_trayIcon;
    bool m_hasButton;
    QImage m_image;
    QString m_title;
};
