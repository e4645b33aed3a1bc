/*
 * Measures a box that has been laid out against the limits in Alerts and returns one readable
 * message for each limit it breaks, or an empty list.
 */
#include "alertcheck.h"

#include "alerts.h"

#include <QLabel>
#include <QMessageBox>

namespace AlertCheck {

QStringList problems(const QMessageBox& box) {
    QStringList found;
    const int width = box.width();
    if (width > Alerts::maximumWidth)
        found.append(QStringLiteral("the box is %1 px wide").arg(width));
    // Once the box is at maximumWidth, wrapped texts and a cut title are expected, so only the
    // width check above applies to it.
    const bool grown = width >= Alerts::maximumWidth;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty() && !grown &&
            Alerts::widestLine(*label) > label->contentsRect().width())
            found.append(QStringLiteral("\"%1\" wraps in a box %2 px wide").arg(label->text()).arg(width));
    }
    if (!grown && width < Alerts::titleBarWidth(box))
        found.append(QStringLiteral("the title \"%1\" needs %2 px, the box is %3 px wide")
                         .arg(Alerts::shownTitle(box))
                         .arg(Alerts::titleBarWidth(box))
                         .arg(width));
    return found;
}

} // namespace AlertCheck
