#pragma once

#include "defaults.h"
#include "defaultsupdates.h"
#include "valuedescription.h"

// moc cannot parse the standard <concepts> header; it needs nothing from here.
#ifndef Q_MOC_RUN

#include <QObject>
#include <QString>
#include <QVariant>

#include <concepts>
#include <functional>
#include <type_traits>

// What every program linking the kit uses to keep its settings: typed keys read and
// written in one settings domain. None of the operations fails: a key that holds
// nothing readable reads as its default.
//
// The typed operations are templates over the key's value type and convert values
// with the typed store's storage forms; an implementation supplies the untyped
// domain underneath (stored values by name, change notices, the change log).
class DefaultsProtocol {
public:
    virtual ~DefaultsProtocol() = default;

    // The key's current value first, then every value stored under it afterwards,
    // each logged as it arrives; consecutive equal values are delivered once. The
    // stream refers to this client, which must outlive its subscriptions (clients
    // from the registry live as long as the process).
    template <typename T>
    requires std::equality_comparable<T> && Defaults::Describable<T>
    [[nodiscard]] DefaultsUpdates<T> updates(const Defaults::Key<T>& key) const {
        return DefaultsUpdates<T>(
            [this, key](QObject* context, typename DefaultsUpdates<T>::Receiver receive) {
                auto deliver = [this, key, receive] {
                    const T value = get(key);
                    logChange(key.name(), Defaults::description(value));
                    receive(value);
                };
                deliver();
                return observeStored(key.name(), context, deliver);
            });
    }

    // The value's type comes from the key alone, so `set(5, intKey)` needs no cast.
    template <typename T> void set(const std::type_identity_t<T>& value, const Defaults::Key<T>& key) const {
        store(key.name(), Defaults::Storage<T>::toStored(value));
    }

    template <typename T> [[nodiscard]] T get(const Defaults::Key<T>& key) const {
        const QVariant stored = storedValue(key.name());
        if (!stored.isValid())
            return key.defaultValue();
        return Defaults::Storage<T>::fromStored(stored).value_or(key.defaultValue());
    }

    // Removes every key of the domain.
    virtual void removeAll() const = 0;

protected:
    // An invalid QVariant when nothing is stored under the name.
    [[nodiscard]] virtual QVariant storedValue(const QString& name) const = 0;
    virtual void store(const QString& name, const QVariant& value) const = 0;
    // Calls `changed` on the context's thread after every write of the name.
    virtual QMetaObject::Connection observeStored(const QString& name, QObject* context,
                                                  std::function<void()> changed) const = 0;
    // Records a value that an update stream is about to deliver.
    virtual void logChange(const QString& name, const QString& description) const = 0;
};

#endif // Q_MOC_RUN
