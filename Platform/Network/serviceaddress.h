#pragma once

#include "defaults.h"

#include <QString>
#include <QUrl>

// The addresses of the services VELK talks to, as the user configures them.
namespace Network {

// An http or https address with a host: the only kind a request is sent to.
[[nodiscard]] bool isServiceAddress(const QUrl& url);

// The address an address setting names: its default when the setting is unset or
// empty, otherwise exactly what it says, parsed strictly, even when that is no
// address at all. An address with a typing error must not read as the default, or
// what the user pointed elsewhere would go to the built-in host.
[[nodiscard]] QUrl configuredAddress(const Defaults::Key<QUrl>& key);

// Why `url`, the value of the setting `settingName`, is not a service address; for
// logs and error texts. The parser's explanation of an address that does not parse
// quotes its text.
[[nodiscard]] QString whyNotAServiceAddress(const QString& settingName, const QUrl& url);

} // namespace Network
