#pragma once

#include "defaults.h"

#include <QUrl>

// The updater's settings.
namespace UpdateSettings {

// Where the update feed is read from.
inline const Defaults::Key<QUrl> feedURL(QStringLiteral("updateFeedURL"),
                                         QUrl(QStringLiteral("https://updates.velk.app/appcast.xml")),
                                         Defaults::Domain::configuration);

// When the last check finished; the schedule counts from it. Unset until the
// updater first starts.
inline const Defaults::Key<Date> lastCheckDate(QStringLiteral("lastUpdateCheckDate"), Date::distantPast());

} // namespace UpdateSettings
