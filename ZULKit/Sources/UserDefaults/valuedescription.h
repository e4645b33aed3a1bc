#pragma once

#include "date.h"
#include "defaults.h"
#include "numbertext.h"

// moc cannot parse the standard <concepts> header; it needs nothing from here.
#ifndef Q_MOC_RUN

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <concepts>
#include <cstdint>
#include <type_traits>

// The textual description of a settings value, as the settings client writes it to
// the log. Specialise Description<T> for a type that none of these cover.
namespace Defaults {

template <typename T> struct Description;

template <typename T>
concept Describable = requires(const T& value) {
    { Description<T>::text(value) } -> std::convertible_to<QString>;
};

template <> struct Description<QString> {
    static QString text(const QString& value) { return value; }
};

template <> struct Description<bool> {
    static QString text(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
};

template <std::integral T>
requires(!std::same_as<T, bool>) struct Description<T> {
    static QString text(T value) { return QString::number(value); }
};

template <> struct Description<double> {
    static QString text(double value) { return QString::fromStdString(numberText(value)); }
};

template <> struct Description<Date> {
    // Not ISO 8601, which has no text for years before 1 such as the distant past's.
    static QString text(Date value) {
        const auto ms = static_cast<qint64>(value.timeIntervalSince1970() * 1000.0);
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    }
};

template <> struct Description<QUrl> {
    static QString text(const QUrl& value) { return value.toString(); }
};

template <> struct Description<QByteArray> {
    static QString text(const QByteArray& value) { return QStringLiteral("%1 bytes").arg(value.size()); }
};

template <HasRawText T> struct Description<T> {
    static QString text(const T& value) { return RawText<T>::toRaw(value); }
};

template <CodableRecord T> struct Description<T> {
    static QString text(const T& value) {
        return QString::fromUtf8(QJsonDocument(value.encode()).toJson(QJsonDocument::Compact));
    }
};

template <Describable T> struct Description<QList<T>> {
    static QString text(const QList<T>& value) {
        QStringList items;
        for (const T& item : value) {
            // Texts are quoted so that a list of one text "a, b" reads apart from two texts.
            if constexpr (std::same_as<T, QString>)
                items.append(QLatin1Char('"') + item + QLatin1Char('"'));
            else
                items.append(Description<T>::text(item));
        }
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

template <Describable T> [[nodiscard]] QString description(const T& value) {
    return Description<T>::text(value);
}

} // namespace Defaults

#endif // Q_MOC_RUN
