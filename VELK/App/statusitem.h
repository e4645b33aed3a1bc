#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// The application's item in the desktop's tray: an image, a title drawn beside
// it and a length. A desktop without a tray gives an item without a button, on
// which nothing can be shown or clicked.
class StatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual bool hasButton() const = 0;
    // The image sits to the left of the title.
    virtual void setImage(const QImage& image) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    // The width the item takes in the tray, in points, where the tray lets an
    // item be wider than high.
    virtual void setLength(qreal length) = 0;

Q_SIGNALS:
    // The user clicked the item.
    void clicked();
};
