/*
 * Checks and reads service addresses. A setting is read as plain text, so only an empty value
 * yields the key's default; any other text stays whatever strict parsing makes of it, valid or
 * not.
 */
#include "serviceaddress.h"

namespace Network {

bool isServiceAddress(const QUrl& url) {
    const QString scheme = url.scheme(); // the parser gives it in lower case
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QUrl configuredAddress(const Defaults::Key<QUrl>& key) {
    const Defaults::Key<QString> text(key.name(), QString(), key.domain());
    const QString setting = Defaults::get(text);
    if (setting.isEmpty())
        return key.defaultValue();
    return QUrl(setting, QUrl::StrictMode);
}

QString whyNotAServiceAddress(const QString& settingName, const QUrl& url) {
    // For an invalid URL the parser's error is reported in place of the address.
    const QString address = url.isValid() ? url.toString() : url.errorString();
    return QStringLiteral("%1 is not an http(s) address: %2").arg(settingName, address);
}

} // namespace Network
