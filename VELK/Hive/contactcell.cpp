#include "contactcell.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

// The first `count` characters as a reader sees them (an accented letter or an
// emoji with its modifiers is one).
QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

QString ContactCell::initials(const QString& name) {
    if (!name.contains(QLatin1Char('@')) && containsNonPhoneCharacter(name)) {
        // Empty parts count: two blanks between words still leave the outer words first and last.
        const QStringList parts = name.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        if (parts.size() >= 2)
            return (firstCharacters(parts.first(), 1) + firstCharacters(parts.last(), 1)).toUpper();
    }
    return firstCharacters(name, 2).toUpper();
}

bool containsNonPhoneCharacter(QStringView text) {
    for (const char32_t codePoint : text.toUcs4()) {
        if (QChar::isNumber(codePoint))
            continue;
        if (codePoint == U'+' || codePoint == U'-' || codePoint == U' ')
            continue;
        return true;
    }
    return false;
}
