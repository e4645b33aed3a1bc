#pragma once

#include "date.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <stdexcept>

// Keyed coding of the system's records as JSON objects. Decoding is strict about
// what a record requires (a missing key or a value of the wrong type is an error
// naming the key) and ignores keys it does not know.
class DecodingError : public std::runtime_error {
public:
    enum class Kind { KeyNotFound, TypeMismatch, DataCorrupted };

    DecodingError(Kind kind, QString key, const QString& description);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString& key() const { return m_key; }
    [[nodiscard]] QString description() const { return QString::fromUtf8(what()); }

    static DecodingError keyNotFound(const QString& key);
    static DecodingError typeMismatch(const QString& key, const QString& expected);
    static DecodingError dataCorrupted(const QString& description);

private:
    Kind m_kind;
    QString m_key;
};

namespace coding {

// Required values: throw DecodingError when the key is missing, null or of another type.
QString requireString(const QJsonObject& object, const QString& key);
std::int64_t requireInt64(const QJsonObject& object, const QString& key);
double requireDouble(const QJsonObject& object, const QString& key);
bool requireBool(const QJsonObject& object, const QString& key);
Date requireDate(const QJsonObject& object, const QString& key);
QUuid requireUuid(const QJsonObject& object, const QString& key);
QJsonArray requireArray(const QJsonObject& object, const QString& key);
QJsonObject requireObject(const QJsonObject& object, const QString& key);

// Optional values: absent when the key is missing or null; a value of another type throws.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key);
std::optional<Date> optionalDate(const QJsonObject& object, const QString& key);

// The UUID's standard 36-character text, upper case.
QString uuidText(const QUuid& uuid);

// Parses a JSON object from text; anything else throws DecodingError::dataCorrupted.
QJsonObject parseObject(const QByteArray& json);
QJsonArray parseArray(const QByteArray& json);

} // namespace coding
