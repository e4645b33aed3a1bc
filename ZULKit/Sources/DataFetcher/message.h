#pragma once

#include "date.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>

// One message as the Messages reader returns it.
struct Message {
    std::int64_t id = 0;                    // message.ROWID
    QString attributedBody;                 // the decoded plain text
    std::int64_t handleID = 0;              // message.handle_id
    Date date;                              // sent or received
    std::optional<Date> seenDate;           // absent when never read
    QString sender;                         // handle.id: phone number or e-mail address
    QString chatIdentifier;                 // chat.chat_identifier
    std::optional<QString> displayName;     // chat.display_name
    bool isSent = false;                    // written by the user
    std::int64_t associatedMessageType = 0; // non-zero for reactions and other attached messages

    // Keys are the field names; absent optionals are left out.
    [[nodiscard]] QJsonObject encode() const;
    // Every key is required but "seenDate" and "displayName"; unknown keys are ignored.
    // Throws DecodingError.
    static Message decode(const QJsonObject& object);
};

Q_DECLARE_METATYPE(Message)
