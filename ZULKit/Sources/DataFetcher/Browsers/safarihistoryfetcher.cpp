#include "safarihistoryfetcher.h"

#include "historyreading.h"
#include "numbertext.h"
#include "unimplemented.h"

#include <sqlite3.h>

SafariHistoryFetcher::SafariHistoryFetcher()
    : SafariHistoryFetcher(
          unimplemented<QCoro::Task<QList<HistoryItem>>()>("SafariHistoryFetcher.fetchAll"),
          unimplemented<QCoro::Task<QList<HistoryItem>>(Date)>("SafariHistoryFetcher.fetchNew"),
          unimplemented<QCoro::Task<QList<HistoryItem>>(Date, Date)>("SafariHistoryFetcher.fetchFrom")) {}

SafariHistoryFetcher::SafariHistoryFetcher(FetchAll fetchAll, FetchNew fetchNew, FetchFrom fetchFrom)
    : _fetchAll(std::move(fetchAll)), _fetchNew(std::move(fetchNew)), _fetchFrom(std::move(fetchFrom)) {}

namespace {
LiveValue<SafariHistoryFetcher>& liveValue() {
    static LiveValue<SafariHistoryFetcher> value(&SafariHistoryFetcher::makeLive);
    return value;
}
} // namespace

SafariHistoryFetcher SafariHistoryFetcher::live() {
    return liveValue().get();
}

void SafariHistoryFetcher::setLive(SafariHistoryFetcher fetcher) {
    liveValue().set(std::move(fetcher));
}

SafariHistoryFetcher SafariHistoryFetcher::makeLive() {
    auto extractor = std::make_shared<const SafariHistoryExtractor>();
    return {[extractor] { return extractor->fetchAll(); },
            [extractor](Date since) { return extractor->fetchNew(since); },
            [extractor](Date start, Date end) { return extractor->fetchFrom(start, end); }};
}

SafariHistoryExtractor::SafariHistoryExtractor(QString dbPath)
    : m_fetcher(std::make_shared<GenericDBFetcher<HistoryItem>>(std::move(dbPath))) {}

QCoro::Task<QList<HistoryItem>> SafariHistoryExtractor::fetchAll() const {
    return BrowserHistory::fetch(m_fetcher, &historyQuery, &historyItem, Date::distantPast(), Date::now());
}

QCoro::Task<QList<HistoryItem>> SafariHistoryExtractor::fetchNew(Date since) const {
    return BrowserHistory::fetch(m_fetcher, &historyQuery, &historyItem, since, Date::now());
}

QCoro::Task<QList<HistoryItem>> SafariHistoryExtractor::fetchFrom(Date start, Date end) const {
    return BrowserHistory::fetch(m_fetcher, &historyQuery, &historyItem, start, end);
}

QString SafariHistoryExtractor::historyQuery(Date from, Date to) {
    return QStringLiteral("SELECT history_items.ROWID, history_items.url, history_visits.visit_time, "
                          "history_visits.title\n"
                          "FROM history_visits\n"
                          "JOIN history_items ON history_visits.history_item = history_items.ROWID\n"
                          "WHERE history_visits.visit_time >= ") +
           QString::fromStdString(boundText(from)) + QStringLiteral(" AND history_visits.visit_time < ") +
           QString::fromStdString(boundText(to)) +
           QStringLiteral("\nORDER BY history_visits.visit_time DESC;");
}

std::string SafariHistoryExtractor::boundText(Date date) {
    return numberText(date.timeIntervalSinceReferenceDate());
}

HistoryItem SafariHistoryExtractor::historyItem(sqlite3_stmt* row) {
    return {sqlite3_column_int64(row, 0), BrowserHistory::textColumn(row, 1),
            Date(sqlite3_column_double(row, 2)), BrowserHistory::textColumn(row, 3)};
}
