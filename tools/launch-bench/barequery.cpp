/*
 * Opens the database read-only, prepares the reader's unreplied-messages SQL with a one-year
 * window, and steps through every row without reading any column. It returns the wall time, the
 * calling thread's CPU time and the row count. Timing covers both preparing and stepping, but not
 * opening the database.
 */
#include "barequery.h"

#include "messagesextractor.h"

#include <QElapsedTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace BareQuery {

namespace {

// RUSAGE_THREAD is Linux-specific. The result sums user and system time of the calling thread
// only, so work done by other threads is not counted.
double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The reader looks back a year and leaves the number of days to its own filter.
constexpr std::int64_t kReaderWindowDays = 365;

} // namespace

Run run(const QString& database) {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(database.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // The handle is wrapped before the status check because SQLite can hand back a handle even
    // when opening fails; this way it is closed on every path, including the throws below.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    if (opened != SQLITE_OK)
        throw std::runtime_error("cannot open " + database.toStdString() + ": " + sqlite3_errstr(opened));

    const QByteArray sql = MessagesExtractor::readUnrepliedQuery(kReaderWindowDays).toUtf8();
    Run result;
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuSeconds();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot prepare the query: ") + sqlite3_errmsg(db.get()));
    // With no rows, the first step returns SQLITE_DONE and rows stays 0.
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        ++result.rows;
    // The statement is finalized before the status check, so the failure path does not leave it
    // open.
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE)
        throw std::runtime_error(std::string("the query failed: ") + sqlite3_errmsg(db.get()));
    result.cpuSeconds = threadCpuSeconds() - cpu;
    result.wallSeconds = wall.nsecsElapsed() / 1e9;
    return result;
}

} // namespace BareQuery
