#pragma once

#include "apikeyclient.h"
#include "chatservice.h"
#include "contactssettings.h"
#include "defaults.h"
#include "mixpanel.h"
#include "mixpanelclient.h"
#include "updatesettings.h"

#include <QList>
#include <QString>

#include <functional>
#include <type_traits>

// The settings a user configures, each with a value unlike its default, set and
// read back through its own typed key.
namespace ConfigurationKeys {

struct Entry {
    QString name;
    // The value the test stores, as the settings file writes it.
    QString text;
    std::function<void()> set;
    std::function<QString()> read;
};

template <typename T> Entry entry(const Defaults::Key<T>& key, const T& value, const QString& text) {
    return Entry{key.name(), text, [&key, value] { Defaults::set(key, value); },
                 [&key] {
                     if constexpr (std::is_same_v<T, QUrl>)
                         return Defaults::get(key).toString();
                     else
                         return Defaults::get(key);
                 }};
}

inline QList<Entry> all() {
    const QUrl chat(QStringLiteral("http://127.0.0.1:8089/v1"));
    const QUrl host(QStringLiteral("http://127.0.0.1:8090"));
    const QUrl feed(QStringLiteral("http://127.0.0.1:8091/appcast.xml"));
    const QString key = QStringLiteral("GAW1YxH6K0ulbc3mlvT1wV6HUGSMw8cvnPnxGB2bGbw=");
    const QString sealed = QStringLiteral("bm90IHJlYWxseSBzZWFsZWQgYnV0IEJhc2U2NA==");
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
    return {
        entry(Contacts::Settings::addressBookFolder, QStringLiteral("~/Cards"), QStringLiteral("~/Cards")),
        entry(Contacts::Settings::phoneNumberRegion, QStringLiteral("DE"), QStringLiteral("DE")),
        entry(OpenAI::baseURLKey(), chat, chat.toString()),
        entry(APIKeyClient::symmetricKeySetting(), key, key),
        entry(APIKeyClient::encryptedAPIKeySetting(), sealed, sealed),
        entry(MixpanelClient::projectTokenSetting(), token, token),
        entry(Analytics::apiHostKey(), host, host.toString()),
        entry(UpdateSettings::feedURL, feed, feed.toString()),
    };
}

} // namespace ConfigurationKeys
