#pragma once

#include <QString>

#include <cstdint>

// The unanswered-messages query alone: the reader's SQL over its own kind of
// connection (the same memory-map size), stepped through SQLite without reading a
// column. What a launch costs is measured against this.
namespace BareQuery {

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0; // user and system time of the thread that stepped it
    std::int64_t rows = 0;
};

// Runs the query once on `database`. Throws std::runtime_error when SQLite fails.
[[nodiscard]] Run run(const QString& database);

} // namespace BareQuery
