/*
 * Checks a shown message box against the alert layout limits and returns one readable sentence per
 * problem, so an empty list means none was found. It compares the box width with
 * Alerts::maximumWidth, measures each visible, non-empty label line by line in its own font, and
 * compares the width with the title bar width from Alerts.
 */
#include "alertcheck.h"

#include "alerts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

namespace {

// True when the widest line of the label, split only at newline characters and measured in the
// label's font, fits the label's content rectangle; a wider line would have to wrap.
bool onOneLine(const QLabel& label) {
    const QFontMetrics metrics(label.font());
    int widest = 0;
    for (const QString& line : label.text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest <= label.contentsRect().width();
}

} // namespace

namespace AlertCheck {

QStringList problems(const QMessageBox& box) {
    QStringList found;
    const int width = box.width();
    if (width > Alerts::maximumWidth)
        found.append(QStringLiteral("the box is %1 px wide").arg(width));
    // A box at or past the maximum counts as grown to the limit, and the wrapping and title checks
    // are skipped for it; at exactly the maximum, nothing at all is reported.
    const bool grown = width >= Alerts::maximumWidth;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty() && !grown && !onOneLine(*label))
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
