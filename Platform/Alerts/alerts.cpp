#include "alerts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>

#include <algorithm>
#include <cmath>

namespace {

// The box's label showing this text, other than `other`.
QLabel* labelShowing(const QMessageBox& box, const QString& text, const QLabel* other = nullptr) {
    if (text.isEmpty())
        return nullptr;
    for (QLabel* label : box.findChildren<QLabel*>())
        if (label != other && label->text() == text)
            return label;
    return nullptr;
}

} // namespace

namespace Alerts {

// Labels lay their text out in fractions of a pixel: a column only as wide as
// the rounded width would wrap the line's last word.
int widestLine(const QLabel& label) {
    const QFontMetricsF metrics(label.font());
    qreal widest = 0;
    for (const QString& line : label.text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return int(std::ceil(widest)) + 1;
}

QString shownTitle(const QMessageBox& box) {
    // As Qt's platform windows name themselves.
    const QString title = box.windowTitle();
    const QString application = QGuiApplication::applicationDisplayName();
    if (title.isEmpty())
        return application;
    if (title.endsWith(application))
        return title;
    return title + QStringLiteral(" \u2014 ") + application;
}

int titleBarWidth(const QMessageBox& box) {
    // Window managers write titles in bold, and keep the ends of the bar for an
    // icon and the close, minimise and maximise buttons, each about a line high.
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(shownTitle(box)) + 4 * (metrics.height() + 8);
}

void fitToText(QMessageBox& box) {
    box.ensurePolished();
    QLayout* layout = box.layout();
    QLabel* text = labelShowing(box, box.text());
    QLabel* informative = labelShowing(box, box.informativeText(), text);
    if (!layout || !text)
        return;
    layout->activate();
    // The margins, the icon and the gap after it, beside the column of the texts.
    const int besides = text->x() + layout->contentsMargins().right();
    const int room = maximumWidth - besides;
    int column = std::max(widestLine(*text), informative ? widestLine(*informative) : 0);
    column = std::max(column, titleBarWidth(box) - besides);
    column = std::min(column, room);
    // QMessageBox lays itself out from its labels' minimum widths when it is shown.
    text->setMinimumWidth(column);
    if (informative)
        informative->setMinimumWidth(column);
}

} // namespace Alerts
