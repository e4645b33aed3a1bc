#pragma once

#include "date.h"
#include "defaults.h"

#ifndef Q_MOC_RUN

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>

// The settings keys of the standard domain. The kit declares these; an application
// adds its own to the same namespace. Each key is built once, on first use.
namespace SettingKeys {

const Defaults::Key<QString>& uid();
const Defaults::Key<bool>& userOnboarded();
const Defaults::Key<Date>& lastAppsCheckDate();
const Defaults::Key<QUrl>& zulBaseURL();
const Defaults::Key<std::int64_t>& lastContactCount();
const Defaults::Key<std::int64_t>& currentAppOpenCount();
const Defaults::Key<bool>& devModeEnabled();
const Defaults::Key<QStringList>& configuredAppsBundleIDs();
const Defaults::Key<std::int64_t>& lastShownBuildNumber();
const Defaults::Key<bool>& macAppAsked();
const Defaults::Key<std::int64_t>& contactsAuthorizationStatus();

} // namespace SettingKeys

#endif // Q_MOC_RUN
