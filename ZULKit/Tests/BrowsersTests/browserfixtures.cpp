#include "browserfixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

namespace {

// History as Chromium-based browsers (Arc among them) declare it.
const char* const chromiumSchema = R"(
CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,from_visit INTEGER,external_referrer_url TEXT,transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,visit_duration INTEGER DEFAULT 0 NOT NULL,incremented_omnibox_typed_score BOOLEAN DEFAULT FALSE NOT NULL,opener_visit INTEGER,originator_cache_guid TEXT,originator_visit_id INTEGER,originator_from_visit INTEGER,originator_opener_visit INTEGER,is_known_to_sync BOOLEAN DEFAULT FALSE NOT NULL,consider_for_ntp_most_visited BOOLEAN DEFAULT FALSE NOT NULL,visited_link_id INTEGER DEFAULT 0 NOT NULL,app_id TEXT);
CREATE INDEX visits_url_index ON visits (url);
CREATE INDEX visits_from_index ON visits (from_visit);
CREATE INDEX visits_time_index ON visits (visit_time);
CREATE INDEX urls_url_index ON urls (url);
INSERT INTO meta VALUES ('version', '67'), ('last_compatible_version', '16');
)";

// places.sqlite as Firefox declares its history tables (write-ahead log, as Firefox keeps it).
const char* const firefoxSchema = R"(
PRAGMA journal_mode = WAL;
CREATE TABLE moz_origins ( id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL, frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, UNIQUE (prefix, host) );
CREATE TABLE moz_places (   id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL , description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id), recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_historyvisits (  id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL, triggeringPlaceId INTEGER);
CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash);
CREATE INDEX moz_places_hostindex ON moz_places (rev_host);
CREATE INDEX moz_places_visitcount ON moz_places (visit_count);
CREATE INDEX moz_places_frecencyindex ON moz_places (frecency);
CREATE INDEX moz_places_lastvisitdateindex ON moz_places (last_visit_date);
CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid);
CREATE INDEX moz_places_originidindex ON moz_places (origin_id);
CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);
CREATE INDEX moz_historyvisits_fromindex ON moz_historyvisits (from_visit);
CREATE INDEX moz_historyvisits_dateindex ON moz_historyvisits (visit_date);
)";

// History.db as Safari declares its history tables.
const char* const safariSchema = R"(
CREATE TABLE history_items (id INTEGER PRIMARY KEY AUTOINCREMENT,url TEXT NOT NULL UNIQUE,domain_expansion TEXT NULL,visit_count INTEGER NOT NULL,daily_visit_counts BLOB NOT NULL,weekly_visit_counts BLOB NULL,autocomplete_triggers BLOB NULL,should_recompute_derived_visit_counts INTEGER NOT NULL,visit_count_score INTEGER NOT NULL,status_code INTEGER NOT NULL DEFAULT 0);
CREATE TABLE history_visits (id INTEGER PRIMARY KEY AUTOINCREMENT,history_item INTEGER NOT NULL REFERENCES history_items(id) ON DELETE CASCADE,visit_time REAL NOT NULL,title TEXT NULL,load_successful BOOLEAN NOT NULL DEFAULT 1,http_non_get BOOLEAN NOT NULL DEFAULT 0,synthesized BOOLEAN NOT NULL DEFAULT 0,redirect_source INTEGER NULL UNIQUE REFERENCES history_visits(id) ON DELETE CASCADE,redirect_destination INTEGER NULL UNIQUE REFERENCES history_visits(id) ON DELETE CASCADE,origin INTEGER NOT NULL DEFAULT 0,generation INTEGER NOT NULL DEFAULT 0,attributes INTEGER NOT NULL DEFAULT 0,score INTEGER NOT NULL DEFAULT 0);
CREATE INDEX history_items__domain_expansion ON history_items (domain_expansion);
CREATE INDEX history_visits__last_visit ON history_visits (history_item, visit_time DESC, synthesized ASC);
CREATE INDEX history_visits__origin ON history_visits (origin, generation);
)";

} // namespace

HistoryDatabase::HistoryDatabase(const QString& path, Layout layout) : m_layout(layout) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
        qFatal("cannot create %s", qPrintable(path));
    switch (layout) {
    case Layout::Chromium:
        exec(chromiumSchema);
        break;
    case Layout::Firefox:
        exec(firefoxSchema);
        break;
    case Layout::Safari:
        exec(safariSchema);
        break;
    }
}

HistoryDatabase::~HistoryDatabase() {
    sqlite3_close(m_db);
}

void HistoryDatabase::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("fixture SQL failed: %s", error);
}

void HistoryDatabase::run(const char* sql, const QList<QVariant>& values) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        qFatal("fixture SQL failed: %s", sqlite3_errmsg(m_db));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values[i];
        const int index = i + 1;
        if (!value.isValid() || (value.typeId() == QMetaType::QByteArray && value.toByteArray().isNull()))
            sqlite3_bind_null(statement, index);
        else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::Double)
            sqlite3_bind_double(statement, index, value.toDouble());
        else
            sqlite3_bind_int64(statement, index, value.toLongLong());
    }
    if (sqlite3_step(statement) != SQLITE_DONE)
        qFatal("fixture insert failed: %s", sqlite3_errmsg(m_db));
    sqlite3_finalize(statement);
}

void HistoryDatabase::addPage(std::int64_t id, const QByteArray& url, const QByteArray& title) {
    switch (m_layout) {
    case Layout::Chromium:
        run("INSERT INTO urls (id, url, title, visit_count, typed_count, last_visit_time, hidden) "
            "VALUES (?, ?, ?, 1, 0, 0, 0)",
            {qint64(id), url, title});
        break;
    case Layout::Firefox:
        run("INSERT INTO moz_places (id, url, title, rev_host, visit_count, frecency, guid) "
            "VALUES (?, ?, ?, 'moc.elpmaxe.', 1, 100, ?)",
            {qint64(id), url, title, QByteArray("guid") + QByteArray::number(qint64(id))});
        break;
    case Layout::Safari:
        // Safari has no page title; the title goes with each visit.
        Q_UNUSED(title);
        run("INSERT INTO history_items (id, url, domain_expansion, visit_count, daily_visit_counts, "
            "should_recompute_derived_visit_counts, visit_count_score) VALUES (?, ?, 'example', 1, X'', 0, "
            "100)",
            {qint64(id), url});
        break;
    }
}

void HistoryDatabase::addVisit(std::int64_t visitID, std::int64_t pageID, const QVariant& time,
                               const QByteArray& title) {
    switch (m_layout) {
    case Layout::Chromium:
        run("INSERT INTO visits (id, url, visit_time, from_visit, transition, segment_id, visit_duration) "
            "VALUES (?, ?, ?, 0, 805306368, 0, 0)",
            {qint64(visitID), qint64(pageID), time});
        break;
    case Layout::Firefox:
        run("INSERT INTO moz_historyvisits (id, from_visit, place_id, visit_date, visit_type, session, "
            "source) "
            "VALUES (?, 0, ?, ?, 1, 0, 0)",
            {qint64(visitID), qint64(pageID), time});
        break;
    case Layout::Safari:
        run("INSERT INTO history_visits (id, history_item, visit_time, title) VALUES (?, ?, ?, ?)",
            {qint64(visitID), qint64(pageID), time, title});
        break;
    }
}

std::int64_t chromiumTime(std::int64_t secondsSince1970, std::int64_t extraMicroseconds) {
    return (secondsSince1970 + 11644473600) * 1000000 + extraMicroseconds;
}
