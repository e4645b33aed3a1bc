/*
 * Maps Status and Source to and from their raw strings and turns add requests into reminders.
 * fromRawValue tries each case against rawValue, so the two directions cannot disagree. Matching
 * is exact: "Pending" yields nullopt.
 */
#include "reminder.h"

#include <QUuid>

std::optional<Reminder::Status> Reminder::Status::fromRawValue(const QString& rawValue) {
    for (Status status : {Status(pending), Status(fulfilled)}) {
        if (status.rawValue() == rawValue)
            return status;
    }
    return std::nullopt;
}

QString Reminder::Status::rawValue() const {
    switch (m_value) {
    case pending:
        return QStringLiteral("pending");
    case fulfilled:
        return QStringLiteral("fulfilled");
    }
    // Reached only when m_value lies outside the enum; the empty string then matches no case in
    // fromRawValue.
    return {};
}

std::optional<Reminder::Source> Reminder::Source::fromRawValue(const QString& rawValue) {
    for (Source source : {Source(user), Source(agent)}) {
        if (source.rawValue() == rawValue)
            return source;
    }
    return std::nullopt;
}

QString Reminder::Source::rawValue() const {
    switch (m_value) {
    case user:
        return QStringLiteral("user");
    case agent:
        return QStringLiteral("agent");
    }
    return {};
}

// Hashing the raw string keeps the hash consistent with ==, since equal values have equal raw
// strings.
size_t qHash(Reminder::Status status, size_t seed) {
    return qHash(status.rawValue(), seed);
}

size_t qHash(Reminder::Source source, size_t seed) {
    return qHash(source.rawValue(), seed);
}

Reminder AddReminder::toReminder() const {
    // A fresh random UUID on each call: two calls on one request give reminders that differ only
    // in id.
    return Reminder{Reminder::ID(QUuid::createUuid()), title, dueDate, Reminder::Status::pending,
                    Reminder::Source::user};
}
