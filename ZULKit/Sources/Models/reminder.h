#pragma once

#include "date.h"
#include "taggedid.h"

#include <QString>

#include <optional>

// A reminder: something to be reminded of at a due date, made by the user or by an agent.
struct Reminder {
    using ID = TaggedID<Reminder>;

    // Whether the reminder is still open. Built from its raw text only on an exact match.
    class Status {
    public:
        enum Value { pending, fulfilled };
        constexpr Status(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }
        static std::optional<Status> fromRawValue(const QString& rawValue);
        [[nodiscard]] QString rawValue() const;

    private:
        Value m_value;
    };

    // Who created the reminder. Built from its raw text only on an exact match.
    class Source {
    public:
        enum Value { user, agent };
        constexpr Source(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }
        static std::optional<Source> fromRawValue(const QString& rawValue);
        [[nodiscard]] QString rawValue() const;

    private:
        Value m_value;
    };

    ID id;
    QString title;
    Date dueDate;
    Status status;
    Source source;

    [[nodiscard]] bool isFulfilled() const { return status == Status::fulfilled; }

    friend bool operator==(const Reminder& a, const Reminder& b) {
        return a.id == b.id && a.title == b.title && a.dueDate == b.dueDate && a.status == b.status &&
               a.source == b.source;
    }
};

size_t qHash(Reminder::Status status, size_t seed = 0);
size_t qHash(Reminder::Source source, size_t seed = 0);

// The request to add a reminder; the reminder gets its identity when it is made.
struct AddReminder {
    // The due date is the moment of the call unless given.
    explicit AddReminder(QString title, Date dueDate = Date::now())
        : title(std::move(title)), dueDate(dueDate) {}

    QString title;
    Date dueDate;

    // A new, pending reminder made by the user, with a fresh identifier.
    [[nodiscard]] Reminder toReminder() const;
};
