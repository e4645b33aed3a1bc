/*
 * Resolves symbol names to icon resource URLs through a fixed table built on first use. An unknown
 * name reports an issue and yields an empty URL instead of failing; symbolNames returns the
 * table's keys in hash order, not sorted.
 */
#include "icons.h"

#include "issuereporting.h"

namespace {

// symbol name -> file under the module's icons folder
const QHash<QString, QString>& table() {
    // A function-local static: built once, on the first call, and shared by every lookup after it.
    static const QHash<QString, QString> table{
        {QStringLiteral("gear"), QStringLiteral("gear.svg")},
        {QStringLiteral("checkmark"), QStringLiteral("checkmark.svg")},
        {QStringLiteral("hourglass"), QStringLiteral("hourglass.svg")},
        {QStringLiteral("xmark"), QStringLiteral("xmark.svg")},
        {QStringLiteral("info.circle"), QStringLiteral("info-circle.svg")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("info-circle-fill.svg")},
        {QStringLiteral("lock.shield"), QStringLiteral("lock-shield.svg")},
        {QStringLiteral("externaldrive.fill.badge.plus"),
         QStringLiteral("externaldrive-fill-badge-plus.svg")},
        {QStringLiteral("message"), QStringLiteral("message.svg")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("exclamationmark-triangle.svg")},
        {QStringLiteral("person.crop.circle.badge.exclamationmark"),
         QStringLiteral("person-crop-circle-badge-exclamationmark.svg")},
        {QStringLiteral("clock.arrow.2.circlepath"), QStringLiteral("clock-arrow-2-circlepath.svg")},
        {QStringLiteral("bubble.left.and.bubble.right.fill"),
         QStringLiteral("bubble-left-and-bubble-right-fill.svg")},
        {QStringLiteral("textformat.abc"), QStringLiteral("textformat-abc.svg")},
        {QStringLiteral("arrow.up.arrow.down.circle"), QStringLiteral("arrow-up-arrow-down-circle.svg")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right.svg")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left.svg")},
    };
    return table;
}

} // namespace

QUrl Icons::source(const QString& symbolName) {
    const auto found = table().constFind(symbolName);
    if (found == table().constEnd()) {
        // The empty URL leaves an Image showing nothing, while the report makes the missing table
        // entry visible.
        reportIssue(QStringLiteral("No icon for the symbol \"%1\"").arg(symbolName));
        return {};
    }
    // Entries hold file names only; the resource folder is prefixed here, so "xmark" resolves to
    // qrc:/ZULKit/UI/icons/xmark.svg.
    return QUrl(QStringLiteral("qrc:/ZULKit/UI/icons/") + *found);
}

QStringList Icons::symbolNames() {
    return table().keys();
}
