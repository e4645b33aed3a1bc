#pragma once

#include <QImage>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

// A person from the address book, reduced to what the application shows.
struct Contact {
    // The coding keys; the picture has none and is never coded.
    enum class CodingKeys { id, name, phoneNumber };
    static QString stringValue(CodingKeys key);

    Contact() = default;
    Contact(QUuid id, QString name, QString phoneNumber, std::optional<QImage> image = std::nullopt)
        : id(id), name(std::move(name)), phoneNumber(std::move(phoneNumber)), image(std::move(image)) {}
    // A fresh identifier for every contact made: two reads of one person differ.
    Contact(QString name, QString phoneNumber, std::optional<QImage> image = std::nullopt)
        : Contact(QUuid::createUuid(), std::move(name), std::move(phoneNumber), std::move(image)) {}

    QUuid id;
    QString name;
    QString phoneNumber; // or the sender's handle, which may be an e-mail address
    std::optional<QImage> image;

    [[nodiscard]] QJsonObject encode() const;
    // Reads "id", "name" and "phoneNumber", all required; the picture starts absent. Throws DecodingError.
    static Contact decode(const QJsonObject& object);
};

Q_DECLARE_METATYPE(Contact)
