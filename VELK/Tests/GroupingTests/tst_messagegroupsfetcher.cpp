#include "appsettingkeys.h"
#include "console.h"
#include "contactsfileaccess.h"
#include "defaultsclient.h"
#include "defaultsstore.h"
#include "groupingfixtures.h"
#include "messagegroupsfetcher.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QPromise>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

using namespace GroupingFixtures;

namespace {

const QString kAda = QStringLiteral("+15555550100");
const QString kAdaMail = QStringLiteral("ada@example.com");
const QString kBob = QStringLiteral("+15555550111");
const QString kStranger = QStringLiteral("+15555550999");

// A home with an address book of two people, a reader the test drives, and a
// fetcher over both.
struct Fixture {
    TestSupport::ScopedHome home;
    std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>();
    Dependencies::Override<MessagesFetcherKey> readerOverride{makeFetcher(reader)};
    std::unique_ptr<MessageGroupsFetcher> fetcher;

    Fixture() {
        Dependencies::get<DefaultsKey>()->removeAll();
        writeAddressBook(home,
                         card("Ada", "Lovelace", "+1 (555) 555-0100", kAdaMail) + card("Bob", "", kBob));
        home.makePath("Library/Messages");
        fetcher = std::make_unique<MessageGroupsFetcher>(QStringLiteral("~/Library/Messages/"), 0.05);
    }

    QList<MessageGroup> fetch(QList<Message> messages) {
        reader->answer = [messages](std::int64_t) { return messages; };
        TestSupport::await(fetcher->fetchMessageGroups());
        return fetcher->messageGroups();
    }

    const MessageGroup& group(const QString& sender) const {
        for (const MessageGroup& g : fetcher->messageGroups())
            if (g.sender == sender)
                return g;
        qFatal("no group for the sender");
    }
};

// A caller that awaits a fetch and notes how many lists had been published when it
// was let go (-1 while it waits).
struct Caller {
    int publishedWhenDone = -1;
};

QCoro::Task<void> awaitFetch(MessageGroupsFetcher* fetcher, const QSignalSpy* published,
                             std::shared_ptr<Caller> caller) {
    auto fetch = fetcher->fetchMessageGroups();
    co_await fetch;
    caller->publishedWhenDone = int(published->count());
}

std::shared_ptr<Caller> startFetch(MessageGroupsFetcher* fetcher, const QSignalSpy& published) {
    auto caller = std::make_shared<Caller>();
    [[maybe_unused]] auto task = awaitFetch(fetcher, &published, caller);
    return caller;
}

} // namespace

class MessageGroupsFetcherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupsMatchedSendersAndDropsStrangers() {
        Fixture f;
        ConsoleCapture console;
        const auto groups = f.fetch(
            {message(1, kAda, 10), message(2, kStranger, 11), message(3, kBob, 12), message(4, kAda, 13)});
        QCOMPARE(groups.size(), 2);
        QCOMPARE(ids(f.group(kAda)), (QList<std::int64_t>{1, 4}));
        QCOMPARE(f.group(kAda).contact->name, QStringLiteral("Ada Lovelace"));
        QCOMPARE(f.group(kAda).contact->phoneNumber, kAda);
        // A card with only a given name gives that name alone.
        QCOMPARE(f.group(kBob).contact->name, QStringLiteral("Bob"));
        QCOMPARE(console.lines(), QStringList{"Updated message groups. New count: 2"});
        QCOMPARE(f.reader->lastDays, 3);
    }

    void onePersonFromTwoHandlesMakesTwoGroups() {
        Fixture f;
        f.fetch({message(1, kAda, 10), message(2, kAdaMail, 11)});
        QCOMPARE(f.fetcher->messageGroups().size(), 2);
        // An e-mail sender keeps the address where the number would be.
        QCOMPARE(f.group(kAdaMail).contact->phoneNumber, kAdaMail);
        QCOMPARE(f.group(kAdaMail).contact->name, QStringLiteral("Ada Lovelace"));
    }

    void trimsAfterTheLastAssociatedMessage_data() {
        QTest::addColumn<QList<Message>>("messages");
        QTest::addColumn<QList<std::int64_t>>("kept");
        QTest::newRow("none: order as added")
            << QList<Message>{message(2, kAda, 20), message(1, kAda, 10)} << QList<std::int64_t>{2, 1};
        QTest::newRow("in the middle: later ones, by date")
            << QList<Message>{message(3, kAda, 30), message(1, kAda, 10), message(2, kAda, 20, 2000),
                              message(4, kAda, 25)}
            << QList<std::int64_t>{4, 3};
        QTest::newRow("newest: group dropped")
            << QList<Message>{message(1, kAda, 10), message(2, kAda, 20, 2001)} << QList<std::int64_t>{};
        QTest::newRow("same date, after it stays, before it goes")
            << QList<Message>{message(1, kAda, 10), message(2, kAda, 10, 3000), message(3, kAda, 10)}
            << QList<std::int64_t>{3};
    }
    void trimsAfterTheLastAssociatedMessage() {
        QFETCH(QList<Message>, messages);
        QFETCH(QList<std::int64_t>, kept);
        Fixture f;
        const auto groups = f.fetch(messages);
        if (kept.isEmpty()) {
            QVERIFY(groups.isEmpty());
            return;
        }
        QCOMPARE(groups.size(), 1);
        QCOMPARE(ids(groups.first()), kept);
    }

    void cardPhotosBecomePicturesFetchAfterFetch() {
        Fixture f;
        writeAddressBook(f.home, withPhoto(card("Ada", "", kAda), photo(QSize(4, 3), Qt::red, "PNG")) +
                                     withPhoto(card("Bob", "", kBob), "not a picture"));
        for (int fetch = 0; fetch < 2; ++fetch) {
            f.fetch({message(1, kAda, 10), message(2, kBob, 11)});
            QVERIFY(f.group(kAda).contact->image.has_value());
            QCOMPARE(f.group(kAda).contact->image->size(), QSize(4, 3));
            QCOMPARE(f.group(kAda).contact->image->pixelColor(0, 0), QColor(Qt::red));
            QVERIFY(!f.group(kBob).contact->image.has_value());
        }
    }

    void photosAreDecodedOffTheMainThreadOncePerCardChangeAtTheDrawnSize() {
        Fixture f;
        struct Decoding {
            QByteArray photo;
            int side = 0;
            bool onMainThread = false;
        };
        QMutex mutex;
        QList<Decoding> decodings;
        f.fetcher->pictures().setPixelRatio([] { return 2.0; });
        f.fetcher->pictures().setDecoder([&](const QByteArray& bytes, int side) {
            {
                QMutexLocker lock(&mutex);
                decodings.append(
                    {bytes, side, QThread::currentThread() == QCoreApplication::instance()->thread()});
            }
            return ContactPicture::decode(bytes, side);
        });
        const auto decoded = [&] {
            QMutexLocker lock(&mutex);
            return decodings;
        };
        const QByteArray camera = photo(QSize(2000, 1500), Qt::red, "JPEG");
        writeAddressBook(f.home, withPhoto(card("Ada", "", kAda), camera) + card("Bob", "", kBob));

        // Drawn at most 100 points across, at two pixels a point: read at 266 by 200
        // once, and the same picture every later fetch.
        for (int fetch = 0; fetch < 3; ++fetch) {
            f.fetch({message(1, kAda, 10), message(2, kBob, 11)});
            QCOMPARE(f.group(kAda).contact->image->size(), QSize(266, 200));
            QVERIFY(!f.group(kBob).contact->image);
        }
        QCOMPARE(decoded().size(), 1);
        QCOMPARE(decoded().first().photo, camera);
        QCOMPARE(decoded().first().side, 200);
        QVERIFY(!decoded().first().onMainThread);

        // A new photo on the card is read once more, and shown.
        const QByteArray portrait = photo(QSize(1500, 2000), Qt::blue, "JPEG");
        writeAddressBook(f.home, withPhoto(card("Ada", "", kAda), portrait) + card("Bob", "", kBob));
        f.fetch({message(1, kAda, 10), message(2, kBob, 11)});
        f.fetch({message(1, kAda, 10), message(2, kBob, 11)});
        QCOMPARE(decoded().size(), 2);
        QCOMPARE(decoded().last().photo, portrait);
        QVERIFY(!decoded().last().onMainThread);
        QCOMPARE(f.group(kAda).contact->image->size(), QSize(200, 266));
        QVERIFY(f.group(kAda).contact->image->pixelColor(100, 133).blue() > 240);
    }

    void overlappingFetchesDecodeAPhotoOnce() {
        Fixture f;
        std::atomic<int> decodings = 0;
        f.fetcher->pictures().setDecoder([&](const QByteArray& bytes, int side) {
            ++decodings;
            return ContactPicture::decode(bytes, side);
        });
        writeAddressBook(f.home, withPhoto(card("Ada", "", kAda), photo(QSize(800, 600), Qt::red, "JPEG")));
        f.reader->answer = [](std::int64_t) { return QList<Message>{message(1, kAda, 10)}; };
        auto first = f.fetcher->fetchMessageGroups();
        auto second = f.fetcher->fetchMessageGroups();
        TestSupport::await(std::move(first));
        TestSupport::await(std::move(second));
        QCOMPARE(decodings.load(), 1);
        QCOMPARE(f.group(kAda).contact->image->size(), QSize(133, 100));
    }

    void aPictureIsLetGoOnceNoCardHoldsItsPhoto() {
        Fixture f;
        const QByteArray red = photo(QSize(40, 30), Qt::red, "PNG");
        const QByteArray blue = photo(QSize(40, 30), Qt::blue, "PNG");
        const QList<Message> messages{message(1, kAda, 10), message(2, kBob, 11)};
        writeAddressBook(f.home,
                         withPhoto(card("Ada", "", kAda), red) + withPhoto(card("Bob", "", kBob), red));
        f.fetch(messages);
        // A copy that shares the pixels with whatever else holds the picture.
        const QImage shown = *f.group(kAda).contact->image;
        QVERIFY(!shown.isDetached());

        // Bob's card takes another photo; Ada's still holds the red one.
        writeAddressBook(f.home,
                         withPhoto(card("Ada", "", kAda), red) + withPhoto(card("Bob", "", kBob), blue));
        for (int fetch = 0; fetch < 3; ++fetch)
            f.fetch(messages);
        QVERIFY(!shown.isDetached());

        // No card holds it any more: after the next fetches only this copy is left.
        writeAddressBook(f.home,
                         withPhoto(card("Ada", "", kAda), blue) + withPhoto(card("Bob", "", kBob), blue));
        for (int fetch = 0; fetch < 2; ++fetch)
            f.fetch(messages);
        QCOMPARE(f.group(kAda).contact->image->pixelColor(0, 0), QColor(Qt::blue));
        QVERIFY(shown.isDetached());
    }

    void quittingWaitsForNoDecode() {
        Fixture f;
        writeAddressBook(f.home,
                         withPhoto(card("Ada", "", kAda), photo(QSize(40, 30), Qt::red, "PNG")) +
                             withPhoto(card("Bob", "", kBob), photo(QSize(40, 30), Qt::green, "PNG")) +
                             withPhoto(card("Cy", "", kStranger), photo(QSize(40, 30), Qt::blue, "PNG")));
        f.fetcher->pictures().setQuitWait(std::chrono::milliseconds(10));
        // The first photo takes until the test lets it go.
        struct Gate {
            std::atomic<int> started = 0;
            std::atomic<bool> decoding = false;
            QSemaphore letGo;
        };
        const auto gate = std::make_shared<Gate>();
        const auto letGoAtTheEnd = qScopeGuard([gate] { gate->letGo.release(); });
        f.fetcher->pictures().setDecoder([gate](const QByteArray& bytes, int side) {
            gate->decoding = true;
            if (++gate->started == 1)
                gate->letGo.tryAcquire(1, 60000);
            gate->decoding = false;
            return ContactPicture::decode(bytes, side);
        });
        f.reader->answer = [](std::int64_t) {
            return QList<Message>{message(1, kAda, 10), message(2, kBob, 11), message(3, kStranger, 12)};
        };
        auto fetch = f.fetcher->fetchMessageGroups();
        QTRY_VERIFY_WITH_TIMEOUT(gate->decoding.load(), 10000);

        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        // The application has quit, its decode still running: the process ends
        // without waiting for it, as it waits only for the shared pool.
        QVERIFY(gate->decoding.load());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));

        // The photos waiting behind it are never decoded.
        gate->letGo.release();
        TestSupport::await(std::move(fetch));
        QCOMPARE(gate->started.load(), 1);
    }

    // The address book is read off the main thread, but not on the shared pool, which
    // the process waits for whole when it ends; a quit stops the read instead, which
    // ends at the next file, and the fetch publishes nothing (its look-up knows
    // nobody), though its callers are let go.
    void aQuitStopsTheAddressBookRead() {
        Fixture f;
        // A second file, which a read that went on would come to.
        QFile second(f.home.filePath(QStringLiteral(".local/share/contacts/more.vcf")));
        QVERIFY(second.open(QIODevice::WriteOnly));
        second.write(card("Cy", "", kStranger).toUtf8());
        second.close();
        // The first file's read takes until the test lets it go.
        class SlowBook final : public Contacts::FileAccess {
        public:
            int readAccess(const QString& path, bool folder) const override {
                if (folder)
                    return 0;
                if (files++ == 0) {
                    reading = true;
                    letGo.tryAcquire(1, 60000);
                }
                return Contacts::SystemFileAccess().readAccess(path, folder);
            }
            mutable std::atomic<int> files = 0;
            mutable std::atomic<bool> reading = false;
            mutable QSemaphore letGo;
        };
        const auto book = std::make_shared<SlowBook>();
        const auto letGoAtTheEnd = qScopeGuard([book] { book->letGo.release(); });
        Dependencies::Override<Contacts::FileAccessKey> slowBook(book);
        f.reader->answer = [](std::int64_t) { return QList<Message>{message(1, kAda, 10)}; };
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);
        const auto caller = startFetch(f.fetcher.get(), published);
        QTRY_VERIFY_WITH_TIMEOUT(book->reading.load(), 10000);

        // Every thread of the shared pool is free while the book is read.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(0));

        // The quit waits for the held read a moment only, and the read goes on past it.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        book->letGo.release();
        QTRY_VERIFY_WITH_TIMEOUT(caller->publishedWhenDone >= 0, 10000);
        QCOMPARE(caller->publishedWhenDone, 0);
        QCOMPARE(book->files.load(), 1);
        // Nor does a fetch asked for afterwards look anybody up.
        TestSupport::await(f.fetcher->fetchMessageGroups());
        QCOMPARE(published.count(), 0);
        QCOMPARE(book->files.load(), 1);
    }

    void everyFetchMakesNewIdentifiers() {
        Fixture f;
        const auto first = f.fetch({message(1, kAda, 10)});
        const auto second = f.fetch({message(1, kAda, 10)});
        QVERIFY(first.first() != second.first());
        QVERIFY(first.first().contact->id != second.first().contact->id);
    }

    void aFailingReaderKeepsTheLastGroups() {
        Fixture f;
        f.fetch({message(1, kAda, 10)});
        const QList<MessageGroup> before = f.fetcher->messageGroups();
        QCOMPARE(before.size(), 1);
        ConsoleCapture console;
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);
        QSignalSpy failed(f.fetcher.get(), &MessageGroupsFetcher::fetchFailed);
        f.reader->fail = true;
        TestSupport::await(f.fetcher->fetchMessageGroups());
        QCOMPARE(f.fetcher->messageGroups(), before);
        QCOMPARE(published.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("Can not open database: unable to open database file"));
        QCOMPARE(console.lines(),
                 QStringList{"Error fetching messages: Can not open database: unable to open database file"});
    }

    void anEmptyAnswerIsStillPublished() {
        Fixture f;
        ConsoleCapture console;
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);
        f.fetch({});
        QCOMPARE(published.count(), 1);
        QCOMPARE(console.lines(), QStringList{"Updated message groups. New count: 0"});
    }

    void dismissalIsRememberedAndAnnouncedBeforeTheRefetch() {
        Fixture f;
        f.fetch({message(1, kAda, 10), message(2, kAda, 11), message(3, kBob, 12)});

        QList<QString> order;
        connect(f.fetcher.get(), &MessageGroupsFetcher::dismissedGroupsChanged, this,
                [&] { order.append(QStringLiteral("dismissed")); });
        connect(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged, this,
                [&] { order.append(QStringLiteral("groups")); });
        const int callsBefore = f.reader->calls;

        f.fetcher->dismissMessages({1});
        QCOMPARE(f.fetcher->dismissedGroups(), QSet<QString>{kAda});
        QTRY_COMPARE_WITH_TIMEOUT(order, (QList<QString>{"dismissed", "groups"}), 10000);
        QCOMPARE(f.reader->calls, callsBefore + 1);
        // The dismissed message is gone; the sender's other message stays.
        QCOMPARE(ids(f.group(kAda)), QList<std::int64_t>{2});

        // Stored across launches: a new fetcher on the same settings leaves it out too.
        QCOMPARE(Dependencies::get<DefaultsKey>()->get(SettingKeys::dismissedMessageIDs()),
                 QList<std::int64_t>{1});
        MessageGroupsFetcher again(QStringLiteral("~/Library/Messages/"), 0.05);
        QCOMPARE(again.dismissedMessageIDs(), QSet<std::int64_t>{1});
        QVERIFY(again.dismissedGroups().isEmpty());
    }

    void earlierDismissalsSurviveLaterOnes() {
        Fixture f;
        // An earlier launch stored three dismissals; one of them has been mangled since.
        DefaultsStore::standard().setValue(SettingKeys::dismissedMessageIDs().name(),
                                           QStringList{"1", "not a number", "3"});
        f.fetcher = std::make_unique<MessageGroupsFetcher>(QStringLiteral("~/Library/Messages/"), 0.05);
        QCOMPARE(f.fetcher->dismissedMessageIDs(), (QSet<std::int64_t>{1, 3}));
        f.fetch({message(1, kAda, 10), message(2, kAda, 11), message(3, kBob, 12), message(4, kBob, 13),
                 message(5, kBob, 14)});
        QCOMPARE(ids(f.group(kAda)), QList<std::int64_t>{2});
        QCOMPARE(ids(f.group(kBob)), (QList<std::int64_t>{4, 5}));

        // Two later dismissals, each written over the stored list: it keeps every earlier one.
        f.fetcher->dismissMessages({4});
        f.fetcher->dismissMessages({2});
        const QList<std::int64_t> stored =
            Dependencies::get<DefaultsKey>()->get(SettingKeys::dismissedMessageIDs());
        QCOMPARE(QSet<std::int64_t>(stored.begin(), stored.end()), (QSet<std::int64_t>{1, 2, 3, 4}));
        MessageGroupsFetcher again(QStringLiteral("~/Library/Messages/"), 0.05);
        QCOMPARE(again.dismissedMessageIDs(), (QSet<std::int64_t>{1, 2, 3, 4}));
        // The two dismissals, made before a fetch could start, are served by one fetch.
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(senders(f.fetcher->messageGroups()), QStringList{kBob}, 10000);
        QCOMPARE(ids(f.group(kBob)), QList<std::int64_t>{5});
    }

    void dismissingUnknownIdentifiersStillAnnouncesAndFetches() {
        Fixture f;
        f.fetch({message(1, kAda, 10)});
        QSignalSpy dismissed(f.fetcher.get(), &MessageGroupsFetcher::dismissedGroupsChanged);
        const int callsBefore = f.reader->calls;
        f.fetcher->dismissMessages({42});
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(f.fetcher->dismissedGroups().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, callsBefore + 1, 10000);
        QVERIFY(f.fetcher->dismissedMessageIDs().contains(42));
    }

    void aFetchEndingAfterItsFetcherIsGoneLeavesNoTrace() {
        Fixture f;
        QPromise<void> reader;
        reader.start();
        f.reader->gate = reader.future();
        f.reader->answer = [](std::int64_t) { return QList<Message>{message(1, kAda, 10)}; };
        ConsoleCapture console;
        // Nobody awaits it: the fetch keeps waiting for the reader on its own.
        (void)f.fetcher->fetchMessageGroups();
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 1, 10000);
        f.fetcher.reset();
        reader.finish();
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->answered, 1, 10000);
        QVERIFY(console.lines().isEmpty());
    }

    void withoutAnAddressBookEverythingIsDropped() {
        Fixture f;
        QDir(f.home.filePath(".local/share/contacts")).removeRecursively();
        QVERIFY(f.fetch({message(1, kAda, 10)}).isEmpty());
    }

    void fileEventsFetchAgain() {
        Fixture f;
        ConsoleCapture console;
        QFile file(f.home.filePath("Library/Messages/chat.db-wal"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 1, 10000);
        QVERIFY(console.lines().contains("File system events received"));
        QVERIFY(console.lines().contains("HiveViewModel: file system events received"));
    }

    // Under a steady stream of triggers one fetch runs at a time: every trigger during
    // a fetch is served by one more fetch after it, and each caller is let go as soon
    // as a fetch that started after its call has published.
    void triggersDuringAFetchAreServedByOneMore_data() {
        QTest::addColumn<QList<int>>("triggersPerFetch"); // during each fetch, in turn
        QTest::addColumn<int>("fetches");
        QTest::newRow("none") << QList<int>{0} << 1;
        QTest::newRow("one") << QList<int>{1, 0} << 2;
        QTest::newRow("five at once") << QList<int>{5, 0} << 2;
        QTest::newRow("a steady stream") << QList<int>{3, 2, 1, 0} << 4;
    }
    void triggersDuringAFetchAreServedByOneMore() {
        QFETCH(QList<int>, triggersPerFetch);
        QFETCH(int, fetches);
        Fixture f;
        // Every answer holds one message more than the one before: the database keeps changing.
        f.reader->answer = [reader = f.reader.get()](std::int64_t) {
            QList<Message> messages;
            for (int id = 1; id <= reader->answered; ++id)
                messages.append(message(id, kAda, 10 + id));
            return messages;
        };
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);
        std::vector<QPromise<void>> gates(static_cast<size_t>(fetches));
        for (QPromise<void>& gate : gates)
            gate.start();
        f.reader->gate = gates[0].future();

        QList<std::shared_ptr<Caller>> first{startFetch(f.fetcher.get(), published)};
        QList<QList<std::shared_ptr<Caller>>> servedBy(fetches + 1);
        servedBy[0] = first;
        for (int fetch = 0; fetch < fetches; ++fetch) {
            QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, fetch + 1, 10000);
            for (int trigger = 0; trigger < triggersPerFetch[fetch]; ++trigger) {
                // Every kind of trigger: a view's fetch, a file-event batch, a dismissal.
                if (trigger % 3 == 1)
                    f.fetcher->handleFileEvents();
                else if (trigger % 3 == 2)
                    f.fetcher->dismissMessages({1000 + trigger});
                else
                    servedBy[fetch + 1].append(startFetch(f.fetcher.get(), published));
            }
            QCoreApplication::processEvents();
            QCOMPARE(f.reader->calls, fetch + 1); // nothing runs beside it
            if (fetch + 1 < fetches)
                f.reader->gate = gates[size_t(fetch + 1)].future();
            gates[size_t(fetch)].finish();
            QTRY_COMPARE_WITH_TIMEOUT(int(published.count()), fetch + 1, 10000);
            for (const auto& caller : std::as_const(servedBy[fetch]))
                QTRY_COMPARE_WITH_TIMEOUT(caller->publishedWhenDone, fetch + 1, 10000);
            for (const auto& caller : std::as_const(servedBy[fetch + 1]))
                QCOMPARE(caller->publishedWhenDone, -1);
        }
        QTest::qWait(50); // room for a fetch too many to start
        QCOMPARE(f.reader->calls, fetches);
        QCOMPARE(int(published.count()), fetches);
        // The last list holds every change made before the last fetch started.
        QCOMPARE(ids(f.group(kAda)).size(), fetches);
    }

    // A fetch reads the number of days when it starts, and a run of fetches ends only
    // when the last one was for the number of days now, asked for or not.
    void theLastListIsForTheDaysNow_data() {
        QTest::addColumn<QList<std::int64_t>>("changes"); // during the first fetch; negative: without a fetch
        QTest::addColumn<QList<std::int64_t>>("daysAsked");
        QTest::newRow("asked for twice") << QList<std::int64_t>{2, 5} << QList<std::int64_t>{3, 5};
        QTest::newRow("changed without asking") << QList<std::int64_t>{-2} << QList<std::int64_t>{3, 2};
        QTest::newRow("changed back without asking") << QList<std::int64_t>{-2, -3} << QList<std::int64_t>{3};
        QTest::newRow("asked, then changed") << QList<std::int64_t>{2, -7} << QList<std::int64_t>{3, 7};
    }
    void theLastListIsForTheDaysNow() {
        QFETCH(QList<std::int64_t>, changes);
        QFETCH(QList<std::int64_t>, daysAsked);
        Fixture f;
        f.reader->answer = [](std::int64_t days) { return QList<Message>{message(days, kAda, 10)}; };
        QPromise<void> gate;
        gate.start();
        f.reader->gate = gate.future();
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);
        const auto caller = startFetch(f.fetcher.get(), published);
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 1, 10000);
        f.reader->gate = {};
        for (const std::int64_t change : changes) {
            f.fetcher->setDaysToFetch(std::abs(change));
            if (change > 0)
                (void)startFetch(f.fetcher.get(), published);
        }
        gate.finish();
        QTRY_COMPARE_WITH_TIMEOUT(int(published.count()), int(daysAsked.size()), 10000);
        QTest::qWait(50); // room for a fetch too many to start
        QCOMPARE(f.reader->daysAsked, daysAsked);
        QCOMPARE(ids(f.group(kAda)), QList<std::int64_t>{daysAsked.last()});
        QCOMPARE(caller->publishedWhenDone, 1);
    }

    // A reader error ends one fetch, not the run: the fetch asked for meanwhile still runs.
    void aFailedFetchStillRunsTheOneAskedForMeanwhile() {
        Fixture f;
        f.reader->answer = [](std::int64_t) { return QList<Message>{message(1, kAda, 10)}; };
        QPromise<void> first, second;
        first.start();
        second.start();
        f.reader->gate = first.future();
        f.reader->fail = true;
        ConsoleCapture console;
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);
        (void)startFetch(f.fetcher.get(), published);
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 1, 10000);
        f.fetcher->handleFileEvents();
        f.reader->gate = second.future();
        first.finish();
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 2, 10000);
        f.reader->fail = false;
        second.finish();
        QTRY_COMPARE_WITH_TIMEOUT(f.fetcher->messageGroups().size(), 1, 10000);
        QCOMPARE(console.lines().filter("Error fetching messages: ").size(), 1);
    }

    // A fetch that failed because the database changed while it read (a copy being
    // written over it) is run once more when the folder has been quiet for a while: the
    // change's own file events may all have come before that fetch ended. No other
    // failure is retried: a failed open waits for the file events of a file put back.
    void onlyAFetchThatMetAChangingFileIsRetried_data() {
        QTest::addColumn<DBError::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fileChanged");
        QTest::addColumn<bool>("retried");
        const QString malformed = QStringLiteral("database disk image is malformed");
        QTest::newRow("the open failed")
            << DBError::Kind::canNotOpenDB << "not a regular file" << false << false;
        QTest::newRow("a damaged file") << DBError::Kind::canNotStepStatement << malformed << false << false;
        QTest::newRow("a locked file")
            << DBError::Kind::canNotStepStatement << "database is locked" << false << false;
        QTest::newRow("changed while read")
            << DBError::Kind::canNotStepStatement << malformed << true << true;
        QTest::newRow("changed while compiled")
            << DBError::Kind::canNotPrepareStatement << "file is not a database" << true << true;
    }
    void onlyAFetchThatMetAChangingFileIsRetried() {
        QFETCH(DBError::Kind, kind);
        QFETCH(QString, text);
        QFETCH(bool, fileChanged);
        QFETCH(bool, retried);
        const DBError error(kind, text, fileChanged);
        const auto clock = std::make_shared<ManualClock>();
        Dependencies::Override<FileEventClockKey> clockOverride{clock};
        Fixture f;
        f.fetch({message(1, kAda, 10)});
        ConsoleCapture console;
        f.reader->error = error;
        TestSupport::await(f.fetcher->fetchMessageGroups());
        QCOMPARE(console.lines(), QStringList{"Error fetching messages: " + error.errorDescription()});
        QCOMPARE(f.reader->calls, 2);

        // The file has settled; nothing else happens in the folder.
        f.reader->error.reset();
        f.reader->answer = [](std::int64_t) {
            return QList<Message>{message(1, kAda, 10), message(2, kBob, 20)};
        };
        if (!retried) {
            QVERIFY(clock->requests().isEmpty());
            QTest::qWait(50); // room for a fetch that should not run
            QCOMPARE(f.reader->calls, 2);
            QCOMPARE(f.fetcher->messageGroups().size(), 1);
            return;
        }
        QCOMPARE(clock->requests(), QList<double>{MessageGroupsFetcher::defaultQuietPeriod});
        clock->advance(MessageGroupsFetcher::defaultQuietPeriod / 2);
        QTest::qWait(50);
        QCOMPARE(f.reader->calls, 2);
        clock->advance(MessageGroupsFetcher::defaultQuietPeriod / 2);
        QTRY_COMPARE_WITH_TIMEOUT(f.fetcher->messageGroups().size(), 2, 10000);
        QCOMPARE(f.reader->calls, 3);
    }

    // The retry is one more fetch, not a loop; and a fetch that succeeds before the
    // folder is quiet makes it needless.
    void aRetryRunsOnceAndOnlyWhenStillNeeded_data() {
        QTest::addColumn<bool>("succeedsInBetween");
        QTest::newRow("the retry fails too") << false;
        QTest::newRow("a file event's fetch succeeds first") << true;
    }
    void aRetryRunsOnceAndOnlyWhenStillNeeded() {
        QFETCH(bool, succeedsInBetween);
        const auto clock = std::make_shared<ManualClock>();
        Dependencies::Override<FileEventClockKey> clockOverride{clock};
        Fixture f;
        f.fetch({message(1, kAda, 10)});
        ConsoleCapture console;
        f.reader->error =
            DBError::canNotStepStatement(QStringLiteral("database disk image is malformed"), true);
        TestSupport::await(f.fetcher->fetchMessageGroups());
        QCOMPARE(clock->requests().size(), 1);
        if (succeedsInBetween) {
            f.reader->error.reset();
            f.reader->answer = [](std::int64_t) { return QList<Message>{message(2, kBob, 20)}; };
            f.fetcher->handleFileEvents();
            QTRY_COMPARE_WITH_TIMEOUT(senders(f.fetcher->messageGroups()), QStringList{kBob}, 10000);
        }
        const int calls = f.reader->calls;
        clock->advance(MessageGroupsFetcher::defaultQuietPeriod);
        QTest::qWait(50); // room for the retry to start
        QCOMPARE(f.reader->calls, succeedsInBetween ? calls : calls + 1);
        QTRY_COMPARE_WITH_TIMEOUT(int(console.lines().filter("Error fetching messages: ").size()),
                                  succeedsInBetween ? 1 : 2, 10000);
        // Whatever the retry found, nothing more is waited for.
        QCOMPARE(clock->requests().size(), 1);
        clock->advance(100 * MessageGroupsFetcher::defaultQuietPeriod);
        QTest::qWait(50);
        QCOMPARE(f.reader->calls, succeedsInBetween ? calls : calls + 1);
    }

    // Callers waiting for a fetch are let go when the fetcher goes, whether its run had
    // started or not, and nothing is published or printed after it is gone.
    void callersAreLetGoWhenTheFetcherGoes_data() {
        QTest::addColumn<bool>("runStarted");
        QTest::newRow("while the reader works") << true;
        QTest::newRow("before the run started") << false;
    }
    void callersAreLetGoWhenTheFetcherGoes() {
        QFETCH(bool, runStarted);
        Fixture f;
        QPromise<void> gate;
        gate.start();
        f.reader->gate = gate.future();
        f.reader->answer = [](std::int64_t) { return QList<Message>{message(1, kAda, 10)}; };
        QSignalSpy published(f.fetcher.get(), &MessageGroupsFetcher::messageGroupsChanged);
        const auto first = startFetch(f.fetcher.get(), published);
        if (runStarted)
            QTRY_COMPARE_WITH_TIMEOUT(f.reader->calls, 1, 10000);
        const auto second = startFetch(f.fetcher.get(), published);
        ConsoleCapture console;
        f.fetcher.reset();
        gate.finish();
        QTRY_VERIFY_WITH_TIMEOUT(first->publishedWhenDone == 0 && second->publishedWhenDone == 0, 10000);
        QCOMPARE(f.reader->calls, runStarted ? 1 : 0);
        QTRY_COMPARE_WITH_TIMEOUT(f.reader->answered, runStarted ? 1 : 0, 10000);
        QVERIFY(console.lines().isEmpty());
    }

    void servesThroughItsProtocol() {
        static_assert(std::is_base_of_v<MessageGroupsFetcherProtocol, MessageGroupsFetcher>);
        Fixture f;
        MessageGroupsFetcherProtocol& source = *f.fetcher;
        f.reader->answer = [](std::int64_t) {
            return QList<Message>{message(1, kAda, 10), message(2, kBob, 11)};
        };
        TestSupport::await(source.fetchMessageGroups());
        QCOMPARE(source.messageGroups().size(), 2);
        f.reader->answer = [](std::int64_t) { return QList<Message>{message(2, kBob, 11)}; };
        source.dismissMessages({1});
        QCOMPARE(f.fetcher->dismissedGroups(), QSet<QString>{kAda});
        QTRY_COMPARE_WITH_TIMEOUT(source.messageGroups().size(), 1, 10000);
    }

    void sharedIsTheRegistryValue() {
        QCOMPARE(Dependencies::get<MessageGroupsFetcherDependency>(), &MessageGroupsFetcher::shared());
        QCOMPARE(MessageGroupsFetcher::shared().daysToFetch(), 3);
    }
};

VELK_TEST_MAIN(MessageGroupsFetcherTest)
#include "tst_messagegroupsfetcher.moc"
