#include "versioncomparison.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Splits off the leading run of characters that are (or are not) digits.
QStringView takeRun(QStringView& text, bool digits) {
    qsizetype length = 0;
    while (length < text.size() && isDigit(text[length]) == digits)
        ++length;
    const QStringView run = text.first(length);
    text = text.sliced(length);
    return run;
}

// Compares runs of digits as numbers of any length, so no component can overflow.
std::strong_ordering compareNumbers(QStringView lhs, QStringView rhs) {
    while (!lhs.isEmpty() && lhs.front() == QLatin1Char('0'))
        lhs = lhs.sliced(1);
    while (!rhs.isEmpty() && rhs.front() == QLatin1Char('0'))
        rhs = rhs.sliced(1);
    if (lhs.size() != rhs.size())
        return lhs.size() <=> rhs.size();
    const int order = lhs.compare(rhs);
    return order <=> 0;
}

std::strong_ordering compareComponents(QStringView lhs, QStringView rhs) {
    const std::strong_ordering numbers = compareNumbers(takeRun(lhs, true), takeRun(rhs, true));
    if (numbers != 0)
        return numbers;
    if (lhs.isEmpty() || rhs.isEmpty()) {
        // A release is newer than any tagged build of the same number.
        return rhs.size() <=> lhs.size();
    }
    const int tags = takeRun(lhs, false).compare(takeRun(rhs, false), Qt::CaseInsensitive);
    if (tags != 0)
        return tags <=> 0;
    return compareComponents(lhs, rhs);
}

} // namespace

std::strong_ordering compareVersions(const QString& lhs, const QString& rhs) {
    const QList<QStringView> left = QStringView(lhs).trimmed().split(QLatin1Char('.'));
    const QList<QStringView> right = QStringView(rhs).trimmed().split(QLatin1Char('.'));
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView l = i < left.size() ? left[i] : QStringView(u"0");
        const QStringView r = i < right.size() ? right[i] : QStringView(u"0");
        const std::strong_ordering order = compareComponents(l, r);
        if (order != 0)
            return order;
    }
    return std::strong_ordering::equal;
}
