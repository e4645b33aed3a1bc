#include "archistoryfetcher.h"
#include "browserfixtures.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const QString kProfile = QStringLiteral("Library/Application Support/Arc/User Data/Default");

// A whole second, 2023-11-14 22:13:20 UTC.
constexpr std::int64_t T = 1700000000;

Date at(double secondsSince1970) {
    return Date::fromTimeIntervalSince1970(secondsSince1970);
}

QList<qint64> ids(const QList<HistoryItem>& items) {
    QList<qint64> result;
    for (const HistoryItem& item : items)
        result.append(item.id());
    return result;
}

DBError::Kind failureOf(QCoro::Task<QList<HistoryItem>>&& task) {
    try {
        (void)TestSupport::await(std::move(task));
    } catch (const DBError& error) {
        return error.kind();
    }
    qFatal("the fetch did not fail");
}

} // namespace

class ArcHistoryFetcherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void queryText() {
        QCOMPARE(ArcBrowserHistoryExtractor::historyQuery(at(0), at(1.5)),
                 QStringLiteral("SELECT visits.id, urls.url, visits.visit_time, urls.title\n"
                                "FROM visits\n"
                                "JOIN urls ON visits.url = urls.id\n"
                                "WHERE visits.visit_time >= 11644473600000000 AND visits.visit_time < "
                                "11644473601000000\n"
                                "ORDER BY visits.visit_time DESC;"));
    }

    void boundText_data() {
        QTest::addColumn<Date>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("1970") << at(0) << "11644473600000000";
        QTest::newRow("fraction dropped") << at(0.75) << "11644473600000000";
        QTest::newRow("before 1970, toward zero") << at(-0.25) << "11644473599000000";
        QTest::newRow("1601") << at(-11644473600.0) << "0";
        QTest::newRow("before 1601, toward zero") << at(-11644473601.5) << "-1000000";
        QTest::newRow("distant past") << Date::distantPast() << "-50491296000000000";
        // Beyond what 64-bit microseconds hold: the outermost whole second that fits.
        QTest::newRow("far future") << Date(1e300) << "9223372036854000000";
        QTest::newRow("infinite future")
            << Date(std::numeric_limits<double>::infinity()) << "9223372036854000000";
        QTest::newRow("infinite past")
            << Date(-std::numeric_limits<double>::infinity()) << "-9223372036854000000";
    }
    void boundText() {
        QFETCH(Date, date);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(ArcBrowserHistoryExtractor::boundText(date)), text);
    }

    void visitTimeKeepsFraction() {
        QCOMPARE(ArcBrowserHistoryExtractor::visitDate(11644473600LL * 1000000), at(0));
        QCOMPARE(ArcBrowserHistoryExtractor::visitDate(11644473600LL * 1000000 + 500000), at(0.5));
        QCOMPARE(ArcBrowserHistoryExtractor::visitDate(chromiumTime(T, 250000)), at(T + 0.25));
    }

    void windowTruncatesToWholeSeconds() {
        TestSupport::ScopedHome home;
        {
            HistoryDatabase db(home.filePath(kProfile + "/History"), HistoryDatabase::Layout::Chromium);
            db.addPage(1, "https://example.com/", "Example");
            db.addVisit(10, 1, qint64(chromiumTime(T - 1)));
            db.addVisit(11, 1, qint64(chromiumTime(T)));
            db.addVisit(12, 1, qint64(chromiumTime(T, 200000)));
            db.addVisit(13, 1, qint64(chromiumTime(T, 700000)));
            db.addVisit(14, 1, qint64(chromiumTime(T + 10)));
            db.addVisit(15, 1, qint64(chromiumTime(T + 10, 300000)));
        }
        const ArcBrowserHistoryExtractor arc;

        // The lower bound's whole second is included, the upper bound's excluded.
        auto items = TestSupport::await(arc.fetchFrom(at(T), at(T + 10)));
        QCOMPARE(ids(items), (QList<qint64>{13, 12, 11}));
        QCOMPARE(items[0].visitTime(), ArcBrowserHistoryExtractor::visitDate(chromiumTime(T, 700000)));
        QCOMPARE(items[0].url(), QStringLiteral("https://example.com/"));
        QCOMPARE(items[0].title(), QStringLiteral("Example"));

        // Since 12:00:00.700 still means from 12:00:00.000.
        items = TestSupport::await(arc.fetchFrom(at(T + 0.7), at(T + 10.9)));
        QCOMPARE(ids(items), (QList<qint64>{13, 12, 11}));

        // Now is read when the operation starts and truncated too: visits made
        // earlier within the current second are not returned yet.
        ScopedClock clock(at(T + 10.4));
        QCOMPARE(ids(TestSupport::await(arc.fetchNew(at(T + 0.7)))), (QList<qint64>{13, 12, 11}));
        QCOMPARE(ids(TestSupport::await(arc.fetchAll())), (QList<qint64>{13, 12, 11, 10}));

        // An empty or reversed window.
        QVERIFY(TestSupport::await(arc.fetchFrom(at(T), at(T))).isEmpty());
        QVERIFY(TestSupport::await(arc.fetchFrom(at(T + 10), at(T))).isEmpty());
        // Unbounded dates still mean "everything".
        const double infinity = std::numeric_limits<double>::infinity();
        QCOMPARE(TestSupport::await(arc.fetchFrom(Date(-infinity), Date(infinity))).size(), 6);
    }

    void rowsWithMissingValues() {
        TestSupport::ScopedHome home;
        {
            HistoryDatabase db(home.filePath(kProfile + "/History"), HistoryDatabase::Layout::Chromium);
            db.addPage(1, "https://no-title.example/", QByteArray());
            db.addPage(2, QByteArray(), "No address");
            db.addPage(3, "", "");
            db.addVisit(21, 1, qint64(chromiumTime(T + 1)));
            db.addVisit(22, 2, qint64(chromiumTime(T + 2)));
            db.addVisit(23, 3, qint64(chromiumTime(T + 3)));
            db.addVisit(24, 99, qint64(chromiumTime(T + 4))); // its page is gone
        }
        const auto items = TestSupport::await(ArcBrowserHistoryExtractor().fetchFrom(at(T), at(T + 60)));
        QCOMPARE(ids(items), (QList<qint64>{23, 22, 21}));
        QCOMPARE(items[0].url(), QString(""));
        QCOMPARE(items[0].title(), QString(""));
        QCOMPARE(items[1].url(), QStringLiteral("Unknown"));
        QCOMPARE(items[1].title(), QStringLiteral("No address"));
        QCOMPARE(items[2].url(), QStringLiteral("https://no-title.example/"));
        QCOMPARE(items[2].title(), QStringLiteral("Unknown"));
    }

    void invalidTextAndHugeRows() {
        TestSupport::ScopedHome home;
        const QByteArray hugeTitle(8 * 1024 * 1024, 'x');
        {
            HistoryDatabase db(home.filePath(kProfile + "/History"), HistoryDatabase::Layout::Chromium);
            db.addPage(1, "https://example.com/caf\xc3", "Caf\xff\xfe au lait \xe2\x82");
            db.addPage(2, "https://example.com/huge", hugeTitle);
            db.addVisit(1, 1, qint64(chromiumTime(T)));
            db.addVisit(2, 2, qint64(chromiumTime(T + 1)));
        }
        const auto items = TestSupport::await(ArcBrowserHistoryExtractor().fetchFrom(at(T), at(T + 60)));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].title().size(), hugeTitle.size());
        QCOMPARE(items[1].url(), QStringLiteral("https://example.com/caf\uFFFD"));
        QCOMPARE(items[1].title(), QStringLiteral("Caf\uFFFD\uFFFD au lait \uFFFD"));
    }

    void concurrentFetchesShareOneReader() {
        TestSupport::ScopedHome home;
        {
            HistoryDatabase db(home.filePath(kProfile + "/History"), HistoryDatabase::Layout::Chromium);
            db.exec("BEGIN");
            for (int page = 1; page <= 50; ++page) {
                db.addPage(page, "https://example.com/" + QByteArray::number(page), "Page");
                for (int visit = 0; visit < 20; ++visit)
                    db.addVisit(page * 100 + visit, page, qint64(chromiumTime(T + page * 20 + visit)));
            }
            db.exec("COMMIT");
        }
        const auto arc = std::make_shared<const ArcBrowserHistoryExtractor>();
        // Started together from one coroutine, all in flight on the pool at once.
        auto all = [arc]() -> QCoro::Task<QList<qsizetype>> {
            std::vector<QCoro::Task<QList<HistoryItem>>> tasks;
            for (int i = 0; i < 8; ++i)
                tasks.push_back(arc->fetchFrom(at(T), at(T + 2000)));
            QList<qsizetype> sizes;
            for (auto& task : tasks)
                sizes.append((co_await std::move(task)).size());
            co_return sizes;
        };
        QCOMPARE(TestSupport::await(all()), QList<qsizetype>(8, 1000));
    }

    void unreadableFiles() {
        TestSupport::ScopedHome home;
        // No Arc profile folder at all.
        QCOMPARE(failureOf(ArcBrowserHistoryExtractor().fetchAll()), DBError::Kind::canNotOpenDB);
    }

    void profileWithoutHistory() {
        TestSupport::ScopedHome home;
        home.makePath(kProfile);
        // The reader only reads: no database is created in the browser's folder.
        QCOMPARE(failureOf(ArcBrowserHistoryExtractor().fetchAll()), DBError::Kind::canNotOpenDB);
        QVERIFY(!QFileInfo::exists(home.filePath(kProfile + "/History")));
    }

    void fileThatIsNoDatabase() {
        TestSupport::ScopedHome home;
        home.makePath(kProfile);
        const QByteArray garbage = QByteArray("SQLite format 3").append(4096, '\x5a');
        QFile file(home.filePath(kProfile + "/History"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
        file.close();
        try {
            (void)TestSupport::await(ArcBrowserHistoryExtractor().fetchAll());
            QFAIL("a corrupt file was read");
        } catch (const DBError& error) {
            QCOMPARE(error.kind(), DBError::Kind::canNotPrepareStatement);
            QCOMPARE(error.message(), QStringLiteral("file is not a database"));
        }
        // The file is left as it was.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), garbage);
    }

    void boundThatIsNotADateIsRefused() {
        TestSupport::ScopedHome home;
        HistoryDatabase db(home.filePath(kProfile + "/History"), HistoryDatabase::Layout::Chromium);
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            TestSupport::await(ArcBrowserHistoryExtractor().fetchNew(Date(std::nan("")))));
    }
};

VELK_TEST_MAIN(ArcHistoryFetcherTest)
#include "tst_archistoryfetcher.moc"
