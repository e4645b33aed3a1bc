#pragma once

#include "messagegroup.h"
#include "settingkeys.h"
#include "sortoption.h"

#ifndef Q_MOC_RUN

#include <QList>

#include <cstdint>

// The application's own settings keys, beside the kit's.
namespace SettingKeys {

// The user's chosen order of the message list.
const Defaults::Key<SortOption>& sortOption();
// The last list of message groups, one JSON text per group.
const Defaults::Key<QList<MessageGroup>>& messageGroups();
// The row identifiers of every message the user has dismissed.
const Defaults::Key<QList<std::int64_t>>& dismissedMessageIDs();

} // namespace SettingKeys

#endif // Q_MOC_RUN
