#include "settingkeys.h"

namespace SettingKeys {

const Defaults::Key<QString>& uid() {
    static const Defaults::Key<QString> key(QStringLiteral("uid"), QString());
    return key;
}

const Defaults::Key<bool>& userOnboarded() {
    static const Defaults::Key<bool> key(QStringLiteral("userOnboarded"), false);
    return key;
}

const Defaults::Key<Date>& lastAppsCheckDate() {
    static const Defaults::Key<Date> key(QStringLiteral("lastAppsCheckDate"), Date::distantPast());
    return key;
}

const Defaults::Key<QUrl>& zulBaseURL() {
    // A reserved example domain: no address of a real service is built in.
    static const Defaults::Key<QUrl> key(QStringLiteral("zulBaseURL"),
                                         QUrl(QStringLiteral("https://zul.example.com")));
    return key;
}

const Defaults::Key<std::int64_t>& lastContactCount() {
    static const Defaults::Key<std::int64_t> key(QStringLiteral("lastContactCount"), -1);
    return key;
}

const Defaults::Key<std::int64_t>& currentAppOpenCount() {
    static const Defaults::Key<std::int64_t> key(QStringLiteral("currentAppOpenCount"), 0);
    return key;
}

const Defaults::Key<bool>& devModeEnabled() {
    static const Defaults::Key<bool> key(QStringLiteral("devModeEnabled"), false);
    return key;
}

const Defaults::Key<QStringList>& configuredAppsBundleIDs() {
    static const Defaults::Key<QStringList> key(QStringLiteral("configuredAppsBundleIDs"), QStringList());
    return key;
}

const Defaults::Key<std::int64_t>& lastShownBuildNumber() {
    static const Defaults::Key<std::int64_t> key(QStringLiteral("lastShownBuildNumber"), -1);
    return key;
}

const Defaults::Key<bool>& macAppAsked() {
    static const Defaults::Key<bool> key(QStringLiteral("macAppAsked"), false);
    return key;
}

const Defaults::Key<std::int64_t>& contactsAuthorizationStatus() {
    static const Defaults::Key<std::int64_t> key(QStringLiteral("contactsAuthorizationStatus"), 0);
    return key;
}

} // namespace SettingKeys
