#pragma once

#include "defaults.h"
#include "serviceaddress.h"

#include <QUrl>

// The updater's settings.
namespace UpdateSettings {

// Where the update feed is read from.
inline const Defaults::Key<QUrl> feedURL(QStringLiteral("updateFeedURL"),
                                         QUrl(QStringLiteral("https://updates.velk.app/appcast.xml")),
                                         Defaults::Domain::configuration);

// The feed the setting names: the built-in one when it is unset or empty, otherwise
// exactly what it says, parsed strictly, even when that is no address at all (a
// check then fails without fetching anything).
[[nodiscard]] inline QUrl configuredFeedURL() {
    return Network::configuredAddress(feedURL);
}

// When the last check finished; the schedule counts from it. Unset until the
// updater first starts.
inline const Defaults::Key<Date> lastCheckDate(QStringLiteral("lastUpdateCheckDate"), Date::distantPast());

} // namespace UpdateSettings
