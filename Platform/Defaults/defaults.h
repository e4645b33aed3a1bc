#pragma once

#include "date.h"
#include "defaultsstore.h"

// moc cannot parse the standard <concepts> header; it needs nothing from here.
#ifndef Q_MOC_RUN

#include <concepts>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>

// Typed settings keys. A key carries its name, its value type, its default and its
// domain (the standard one unless it is the user's configuration); reading gives
// the default when nothing readable is stored. A list of integers keeps its
// readable entries and skips the others.
//
// Storage forms: texts, numbers, booleans, data and lists of them as themselves;
// dates as seconds since 2001; URLs as their text; enumerations with text raw
// values (those with a RawText specialisation) as the raw text; records with
// encode()/decode() as JSON text, and lists of records as a list of JSON texts.
namespace Defaults {

// Specialise for an enumeration stored as its raw text:
//     template <> struct RawText<SortOption> {
//         static QString toRaw(SortOption);
//         static std::optional<SortOption> fromRaw(const QString&);
//     };
template <typename T> struct RawText;

template <typename T>
concept HasRawText = requires(const T& value, const QString& text) {
    { RawText<T>::toRaw(value) } -> std::convertible_to<QString>;
    { RawText<T>::fromRaw(text) } -> std::same_as<std::optional<T>>;
};

template <typename T>
concept CodableRecord = requires(const T& value, const QJsonObject& object) {
    { value.encode() } -> std::convertible_to<QJsonObject>;
    { T::decode(object) } -> std::convertible_to<T>;
};

template <typename T> struct Storage;

namespace detail {

inline std::optional<QString> text(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    if (stored.typeId() == QMetaType::QStringList) {
        // The file format reads a text with a comma back as a list.
        return stored.toStringList().join(QLatin1Char(','));
    }
    if (!stored.canConvert<QString>())
        return std::nullopt;
    return stored.toString();
}

// Absent when the stored value is neither a list nor a text (a value of another type).
inline std::optional<QStringList> textList(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList();
    if (stored.typeId() == QMetaType::QVariantList) {
        QStringList result;
        for (const QVariant& item : stored.toList())
            result.append(item.toString());
        return result;
    }
    // One-element lists come back as a plain text.
    const auto single = text(stored);
    if (!single)
        return std::nullopt;
    return QStringList{*single};
}

} // namespace detail

template <> struct Storage<QString> {
    static QVariant toStored(const QString& value) { return value; }
    static std::optional<QString> fromStored(const QVariant& stored) { return detail::text(stored); }
};

template <> struct Storage<bool> {
    static QVariant toStored(bool value) { return value; }
    static std::optional<bool> fromStored(const QVariant& stored) {
        const auto text = detail::text(stored);
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
        return std::nullopt;
    }
};

template <> struct Storage<std::int64_t> {
    static QVariant toStored(std::int64_t value) { return QVariant::fromValue<qlonglong>(value); }
    static std::optional<std::int64_t> fromStored(const QVariant& stored) {
        const auto text = detail::text(stored);
        if (!text)
            return std::nullopt;
        bool ok = false;
        const qlonglong value = text->toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(value) : std::nullopt;
    }
};

template <> struct Storage<double> {
    static QVariant toStored(double value) { return value; }
    static std::optional<double> fromStored(const QVariant& stored) {
        const auto text = detail::text(stored);
        if (!text)
            return std::nullopt;
        bool ok = false;
        const double value = text->toDouble(&ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    }
};

template <> struct Storage<Date> {
    static QVariant toStored(Date value) { return value.timeIntervalSinceReferenceDate(); }
    static std::optional<Date> fromStored(const QVariant& stored) {
        const auto seconds = Storage<double>::fromStored(stored);
        return seconds ? std::optional<Date>(Date(*seconds)) : std::nullopt;
    }
};

template <> struct Storage<QUrl> {
    static QVariant toStored(const QUrl& value) { return value.toString(); }
    static std::optional<QUrl> fromStored(const QVariant& stored) {
        const auto text = detail::text(stored);
        if (!text)
            return std::nullopt;
        const QUrl url(*text, QUrl::StrictMode);
        return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
    }
};

template <> struct Storage<QByteArray> {
    static QVariant toStored(const QByteArray& value) { return value; }
    static std::optional<QByteArray> fromStored(const QVariant& stored) {
        if (!stored.isValid() || stored.isNull())
            return std::nullopt;
        return stored.toByteArray();
    }
};

template <> struct Storage<QStringList> {
    static QVariant toStored(const QStringList& value) { return value; }
    static std::optional<QStringList> fromStored(const QVariant& stored) {
        if (!stored.isValid() || stored.isNull())
            return std::nullopt;
        return detail::textList(stored);
    }
};

template <> struct Storage<QList<std::int64_t>> {
    static QVariant toStored(const QList<std::int64_t>& value) {
        QVariantList list;
        for (std::int64_t item : value)
            list.append(QVariant::fromValue<qlonglong>(item));
        return list;
    }
    static std::optional<QList<std::int64_t>> fromStored(const QVariant& stored) {
        if (!stored.isValid() || stored.isNull())
            return std::nullopt;
        const auto items = detail::textList(stored);
        if (!items)
            return std::nullopt;
        // One entry that does not read as a number (edited by hand, say) must not
        // cost the others: the list is written back whole at its next change.
        QList<std::int64_t> result;
        for (const QString& item : *items) {
            bool ok = false;
            const qlonglong value = item.toLongLong(&ok);
            if (ok)
                result.append(value);
        }
        return result;
    }
};

template <HasRawText T> struct Storage<T> {
    static QVariant toStored(const T& value) { return RawText<T>::toRaw(value); }
    static std::optional<T> fromStored(const QVariant& stored) {
        const auto text = detail::text(stored);
        return text ? RawText<T>::fromRaw(*text) : std::nullopt;
    }
};

template <CodableRecord T> struct Storage<T> {
    static QString toJsonText(const T& value) {
        return QString::fromUtf8(QJsonDocument(value.encode()).toJson(QJsonDocument::Compact));
    }
    static std::optional<T> fromJsonText(const QString& text) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (!document.isObject())
            return std::nullopt;
        try {
            return T::decode(document.object());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    static QVariant toStored(const T& value) { return toJsonText(value); }
    static std::optional<T> fromStored(const QVariant& stored) {
        const auto text = detail::text(stored);
        return text ? fromJsonText(*text) : std::nullopt;
    }
};

template <CodableRecord T> struct Storage<QList<T>> {
    static QVariant toStored(const QList<T>& value) {
        QStringList texts;
        for (const T& item : value)
            texts.append(Storage<T>::toJsonText(item));
        return texts;
    }
    static std::optional<QList<T>> fromStored(const QVariant& stored) {
        if (!stored.isValid() || stored.isNull())
            return std::nullopt;
        const auto texts = detail::textList(stored);
        if (!texts)
            return std::nullopt;
        QList<T> result;
        for (const QString& text : *texts) {
            if (text.isEmpty())
                continue;
            auto item = Storage<T>::fromJsonText(text);
            if (!item)
                return std::nullopt;
            result.append(std::move(*item));
        }
        return result;
    }
};

// A typed key.
template <typename T> class Key {
public:
    using Value = T;

    Key(QString name, T defaultValue, Domain domain = Domain::standard)
        : m_name(std::move(name)), m_defaultValue(std::move(defaultValue)), m_domain(domain) {}

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const T& defaultValue() const { return m_defaultValue; }
    [[nodiscard]] Domain domain() const { return m_domain; }
    [[nodiscard]] DefaultsStore& store() const { return DefaultsStore::forDomain(m_domain); }

private:
    QString m_name;
    T m_defaultValue;
    Domain m_domain;
};

template <typename T> [[nodiscard]] T get(const Key<T>& key) {
    const QVariant stored = key.store().value(key.name());
    if (!stored.isValid())
        return key.defaultValue();
    return Storage<T>::fromStored(stored).value_or(key.defaultValue());
}

template <typename T> void set(const Key<T>& key, const T& value) {
    key.store().setValue(key.name(), Storage<T>::toStored(value));
}

// Removes every key of the domain.
inline void removeAll(Domain domain) {
    DefaultsStore::forDomain(domain).removeAll();
}

// Removes every key of both domains: a clean slate.
inline void removeAll() {
    removeAll(Domain::standard);
    removeAll(Domain::configuration);
}

// Calls `callback` with the key's current value at once, then on the context's
// thread with the value after every change of the key. The connection ends with
// the context or when disconnected.
template <typename T>
QMetaObject::Connection observe(const Key<T>& key, QObject* context, std::function<void(const T&)> callback) {
    callback(get(key));
    return QObject::connect(&key.store(), &DefaultsStore::valueChanged, context,
                            [key, callback](const QString& name) {
                                if (name == key.name())
                                    callback(get(key));
                            });
}

} // namespace Defaults

#endif // Q_MOC_RUN
