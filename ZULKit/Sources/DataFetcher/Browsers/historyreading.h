#pragma once

#include "date.h"
#include "genericdbfetcher.h"
#include "historyitem.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

struct sqlite3_stmt;

// What the three browser-history readers share: reading a text column and
// running one window query on the thread pool.
namespace BrowserHistory {

using DBFetcher = GenericDBFetcher<HistoryItem>;
using QueryText = QString (*)(Date from, Date to);
using RowDecoder = HistoryItem (*)(sqlite3_stmt* row);

// A text column as UTF-8 with every ill-formed sequence replaced by one U+FFFD;
// "Unknown" when the column is NULL.
QString textColumn(sqlite3_stmt* row, int column);

// UTF-8 with each maximal ill-formed subsequence replaced by one U+FFFD, the
// replacement the Unicode standard recommends.
QString decodeUTF8(const char* bytes, qsizetype size);

// Builds the query for the window on the calling thread (so a bound the reader
// refuses fails the task) and runs it on the pool. The task owns the fetcher
// while it runs.
QCoro::Task<QList<HistoryItem>> fetch(std::shared_ptr<DBFetcher> fetcher, QueryText query, RowDecoder decode,
                                      Date lower, Date upper);

} // namespace BrowserHistory
