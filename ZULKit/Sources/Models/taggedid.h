#pragma once

#include <QHashFunctions>
#include <QUuid>

#include <cstddef>
#include <functional>

// A UUID that belongs to one kind of record: TaggedID<Reminder> and TaggedID<Visit>
// are different types, so an identifier of one can never be passed, stored or
// compared as the other's. Compares and hashes as the UUID it wraps.
template <typename Tag> class TaggedID {
public:
    constexpr TaggedID() = default;
    constexpr explicit TaggedID(const QUuid& rawValue) : m_rawValue(rawValue) {}

    [[nodiscard]] constexpr const QUuid& rawValue() const { return m_rawValue; }

    friend bool operator==(const TaggedID& a, const TaggedID& b) { return a.m_rawValue == b.m_rawValue; }
    friend bool operator<(const TaggedID& a, const TaggedID& b) { return a.m_rawValue < b.m_rawValue; }
    friend size_t qHash(const TaggedID& id, size_t seed = 0) { return qHash(id.m_rawValue, seed); }

private:
    QUuid m_rawValue;
};

template <typename Tag> struct std::hash<TaggedID<Tag>> {
    size_t operator()(const TaggedID<Tag>& id) const noexcept { return qHash(id.rawValue()); }
};
