/*
 * Maps each sort option to and from its fixed raw text; the hash is also taken from that text, so
 * equal options hash alike.
 */
#include "sortoption.h"

std::optional<SortOption> SortOption::fromRawValue(const QString& rawValue) {
    for (SortOption option : allCases()) {
        if (option.rawValue() == rawValue)
            return option;
    }
    // Any text matching none of the four, the empty one included, names no option.
    return std::nullopt;
}

const QList<SortOption>& SortOption::allCases() {
    static const QList<SortOption> cases{shortestTime, longestTime, mostMessages, alphabetical};
    return cases;
}

QString SortOption::rawValue() const {
    switch (m_value) {
    case shortestTime:
        return QStringLiteral("Shortest Time");
    case longestTime:
        return QStringLiteral("Longest Time");
    case mostMessages:
        return QStringLiteral("Most Messages");
    case alphabetical:
        return QStringLiteral("Alphabetical");
    }
    // Reached only for a value outside the enum; the empty text it returns maps back to no option.
    return {};
}

size_t qHash(SortOption option, size_t seed) {
    return qHash(option.rawValue(), seed);
}
