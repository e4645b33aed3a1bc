/*
 * Reads typed values out of parsed JSON objects and turns every failure into a DecodingError that
 * carries its kind, the key involved and a readable description. Each require* reader first goes
 * through the local require() lookup, which treats a missing, null or undefined value alike as
 * KeyNotFound. It then checks the JSON type and throws TypeMismatch naming the expected type. The
 * optional* readers give nullopt for a missing or null value and throw only on a wrong type.
 * parseObject and parseArray turn raw bytes into the top-level container, reporting bad syntax and
 * the wrong root kind as DataCorrupted.
 */
#include "coding.h"

#include <QJsonDocument>
#include <QJsonParseError>

// The description becomes the std::runtime_error message, so what() and description() give the
// same text.
DecodingError::DecodingError(Kind kind, QString key, const QString& description)
    : std::runtime_error(description.toStdString()), m_kind(kind), m_key(std::move(key)) {}

DecodingError DecodingError::keyNotFound(const QString& key) {
    return {Kind::KeyNotFound, key, QStringLiteral("No value associated with key \"%1\".").arg(key)};
}

DecodingError DecodingError::typeMismatch(const QString& key, const QString& expected) {
    return {Kind::TypeMismatch, key, QStringLiteral("Expected to decode %1 for key \"%2\".").arg(expected, key)};
}

DecodingError DecodingError::dataCorrupted(const QString& description) {
    // No key is stored, since the problem may concern the whole document rather than one entry.
    return {Kind::DataCorrupted, QString(), description};
}

namespace coding {
namespace {

// A JSON null counts as absent here, so {"a": null} and {} both throw KeyNotFound for "a" rather
// than a type mismatch.
QJsonValue require(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined())
        throw DecodingError::keyNotFound(key);
    return *it;
}

} // namespace

QString requireString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = require(object, key);
    if (!value.isString())
        throw DecodingError::typeMismatch(key, QStringLiteral("String"));
    return value.toString();
}

std::int64_t requireInt64(const QJsonObject& object, const QString& key) {
    const QJsonValue value = require(object, key);
    if (!value.isDouble())
        throw DecodingError::typeMismatch(key, QStringLiteral("Int64"));
    // Every JSON number is a double. qint64's minimum serves as the failure marker, and the check
    // below tells it apart from a genuine minimum. For example, 1.5 comes back as the minimum, and
    // 1.5 differs from double(minimum), so it throws. -2^63 itself also comes back as the minimum
    // but compares equal, so it is accepted.
    const qint64 integer = value.toInteger(std::numeric_limits<qint64>::min());
    // toInteger() answers the default for values with a fraction or out of range.
    if (integer == std::numeric_limits<qint64>::min() && value.toDouble() != double(integer))
        throw DecodingError::typeMismatch(key, QStringLiteral("Int64"));
    return integer;
}

double requireDouble(const QJsonObject& object, const QString& key) {
    const QJsonValue value = require(object, key);
    if (!value.isDouble())
        throw DecodingError::typeMismatch(key, QStringLiteral("Double"));
    return value.toDouble();
}

bool requireBool(const QJsonObject& object, const QString& key) {
    const QJsonValue value = require(object, key);
    if (!value.isBool())
        throw DecodingError::typeMismatch(key, QStringLiteral("Bool"));
    return value.toBool();
}

Date requireDate(const QJsonObject& object, const QString& key) {
    // Dates are coded as plain seconds since 2001, so on the wire a date is a Double, and the
    // error names that type.
    return Date(requireDouble(object, key));
}

QUuid requireUuid(const QJsonObject& object, const QString& key) {
    const QString text = requireString(object, key);
    const QUuid uuid = QUuid::fromString(text);
    // Only the bare 36-character form is accepted: a braced string that fromString can parse still
    // fails the length check and throws DataCorrupted.
    if (uuid.isNull() || text.size() != 36)
        throw DecodingError::dataCorrupted(QStringLiteral("Attempted to decode UUID from invalid UUID string for key \"%1\".").arg(key));
    return uuid;
}

QJsonArray requireArray(const QJsonObject& object, const QString& key) {
    const QJsonValue value = require(object, key);
    if (!value.isArray())
        throw DecodingError::typeMismatch(key, QStringLiteral("Array"));
    return value.toArray();
}

QJsonObject requireObject(const QJsonObject& object, const QString& key) {
    const QJsonValue value = require(object, key);
    if (!value.isObject())
        throw DecodingError::typeMismatch(key, QStringLiteral("Dictionary"));
    return value.toObject();
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    // value() yields Undefined for a missing key, so a missing key and null both give nullopt,
    // while a number where a string belongs still throws.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw DecodingError::typeMismatch(key, QStringLiteral("String"));
    return value.toString();
}

std::optional<Date> optionalDate(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw DecodingError::typeMismatch(key, QStringLiteral("Double"));
    return Date(value.toDouble());
}

QString uuidText(const QUuid& uuid) {
    // WithoutBraces gives the bare 36-character form that requireUuid's length check admits.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject parseObject(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError::dataCorrupted(QStringLiteral("The given data was not valid JSON: %1").arg(error.errorString()));
    // Valid JSON with the wrong root kind is DataCorrupted rather than TypeMismatch, because no
    // key is involved.
    if (!document.isObject())
        throw DecodingError::dataCorrupted(QStringLiteral("Expected a JSON object."));
    return document.object();
}

QJsonArray parseArray(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError::dataCorrupted(QStringLiteral("The given data was not valid JSON: %1").arg(error.errorString()));
    if (!document.isArray())
        throw DecodingError::dataCorrupted(QStringLiteral("Expected a JSON array."));
    return document.array();
}

} // namespace coding
