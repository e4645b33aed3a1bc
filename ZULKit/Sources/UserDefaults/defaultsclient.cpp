/*
 * Implements the settings client by forwarding reads, writes, removal and change subscriptions to
 * the process-wide DefaultsStore, filtering its change signal by name and logging delivered values
 * at debug level. DefaultsKey hands out one shared client per process, built lazily in static
 * locals.
 */
#include "defaultsclient.h"

#include "defaultsstore.h"
#include "issuereporting.h"
#include "zulkitlogger.h"

void DefaultsClient::removeAll() const {
    DefaultsStore::standard().removeAll();
}

QVariant DefaultsClient::storedValue(const QString& name) const {
    return DefaultsStore::standard().value(name);
}

void DefaultsClient::store(const QString& name, const QVariant& value) const {
    DefaultsStore::standard().setValue(name, value);
}

QMetaObject::Connection DefaultsClient::observeStored(const QString& name, QObject* context,
                                                      std::function<void()> changed) const {
    // The store signals each write with the changed name, and each observer acts only on its own
    // name. Disconnecting or destroying the context ends the callback.
    return QObject::connect(&DefaultsStore::standard(), &DefaultsStore::valueChanged, context,
                            [name, changed = std::move(changed)](const QString& changedName) {
                                if (changedName == name)
                                    changed();
                            });
}

void DefaultsClient::logChange(const QString& name, const QString& description) const {
    m_logger.debug("%{public}s did change: %{public}s", name, description);
}

DefaultsKey::Value DefaultsKey::liveValue() {
    static const Value live = std::make_shared<const DefaultsClient>(
        ZULKitLog::makeLogger(QString::fromLatin1(DefaultsClient::category)));
    return live;
}

DefaultsKey::Value DefaultsKey::testValue() {
    // The issue is reported once, when the placeholder is first built, not on every call.
    static const Value placeholder = [] {
        reportIssue(QStringLiteral("Unimplemented: 'DefaultsKey'"));
        return std::make_shared<const DefaultsClient>(
            ZULKitLog::makeLogger(QString::fromLatin1(DefaultsClient::category)));
    }();
    return placeholder;
}
