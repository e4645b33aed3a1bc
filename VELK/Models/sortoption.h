#pragma once

#include "defaults.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// The orders in which the user can have the message groups listed. Stored in the
// settings as its raw text.
class SortOption {
public:
    enum Value { shortestTime, longestTime, mostMessages, alphabetical };

    constexpr SortOption(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Only an exact, case-sensitive raw text names an option.
    static std::optional<SortOption> fromRawValue(const QString& rawValue);
    // In menu order.
    static const QList<SortOption>& allCases();

    [[nodiscard]] QString rawValue() const;
    [[nodiscard]] QString id() const { return rawValue(); }

private:
    Value m_value;
};

size_t qHash(SortOption option, size_t seed = 0);

#ifndef Q_MOC_RUN
template <> struct Defaults::RawText<SortOption> {
    static QString toRaw(SortOption option) { return option.rawValue(); }
    static std::optional<SortOption> fromRaw(const QString& raw) { return SortOption::fromRawValue(raw); }
};
#endif
