/*
 * Defines the application's settings keys, each a function-local static built on its first call
 * and shared after that.
 */
#include "appsettingkeys.h"

namespace SettingKeys {

const Defaults::Key<SortOption>& sortOption() {
    // Without a stored choice the list sorts by shortestTime.
    static const Defaults::Key<SortOption> key(QStringLiteral("sortOption"), SortOption::shortestTime);
    return key;
}

const Defaults::Key<QList<MessageGroup>>& messageGroups() {
    static const Defaults::Key<QList<MessageGroup>> key(QStringLiteral("messageGroups"), {});
    return key;
}

const Defaults::Key<QList<std::int64_t>>& dismissedMessageIDs() {
    static const Defaults::Key<QList<std::int64_t>> key(QStringLiteral("dismissedMessageIDs"), {});
    return key;
}

} // namespace SettingKeys
