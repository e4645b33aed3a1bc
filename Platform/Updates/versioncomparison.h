#pragma once

#include <QString>

#include <compare>

// Orders version texts the way people read them: dotted components compared as
// numbers (1.10 is newer than 1.9), missing components counting as zero (1.0
// equals 1.0.0), and a component with a trailing tag such as "b2" or "-rc1" coming
// before the same component without one (2.0b2 precedes 2.0).
[[nodiscard]] std::strong_ordering compareVersions(const QString& lhs, const QString& rhs);
