/*
 * Tests the demo-home generator end to end. Each test runs the built tool as a separate process
 * into a temporary home, then reads the result with the application's own classes:
 * MessagesExtractor for raw rows, MessageGroupsFetcher for the grouped list with contacts, and the
 * permission and contacts checks for the grants. Tables of handles fix which demo senders must
 * appear within two days, only within three, never, or only in the raw read before grouping.
 * Large-history cases tell generated senders from demo ones by the shape of their numbers, and
 * running again into the same folder checks that a later run replaces the earlier one.
 */
#include "messagegroupsfetcher.h"
#include "messagesextractor.h"
#include "permissionchecker.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>

namespace {

// Runs the generator; its exit code.
int generate(const QStringList& arguments) {
    QProcess tool;
    // VELK_DEMO_HOME_TOOL is a macro holding the path of the tool to run.
    tool.start(QStringLiteral(VELK_DEMO_HOME_TOOL), arguments);
    // A minute leaves time for the large-history cases; a crash or a timeout aborts the whole test
    // run instead of giving an exit code to compare.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        qFatal("velk-demo-home did not finish");
    return tool.exitCode();
}

// A set, so a sender with many messages counts once; it is used both to compare sender lists and
// to count conversations.
QSet<QString> senders(const QList<Message>& messages) {
    QSet<QString> result;
    for (const Message& message : messages)
        result.insert(message.sender);
    return result;
}

// Returns a pointer into groups that stays valid only while that list lives, or null when the
// sender has no group.
const MessageGroup* groupOf(const QList<MessageGroup>& groups, const QString& sender) {
    for (const MessageGroup& group : groups)
        if (group.sender == sender)
            return &group;
    return nullptr;
}

QStringList texts(const MessageGroup& group) {
    QStringList result;
    for (const Message& message : group.messages)
        result.append(message.attributedBody);
    return result;
}

// The probe over the home's files only: the machine's own absolute path stays out.
FullDiskAccessStatus probeHome() {
    FileCalls calls = FileCalls::system();
    // Any path under /Library/ fails as missing, so only the files under the home decide the
    // status; every other path goes to the real open.
    calls.open = [](const char* path, int flags) {
        if (QByteArray(path).startsWith("/Library/")) {
            errno = ENOENT;
            return -1;
        }
        return ::open(path, flags);
    };
    return PermissionChecker::checkFullDiskAccess(calls);
}

// Waiting within two days, by handle, with the name on their card and whether it has a photo.
struct Expected {
    QString handle;
    QString name;
    bool photo;
};
const QList<Expected> kWaitingWithinTwoDays = {
    {"+14155550101", "Maya Thompson", true},
    {"+14155550102", "Daniel Okafor", true},
    {"priya.raman@example.com", "Priya Raman", true},
    {"+14155550104", "Lucas Berger", false},
    {"+14155550105", "Sofia Alvarez", true},
    {"+14155550107", "Hannah Kim", true},
    {"+14155550109", "Grace Liu", true},
    {"+14155550110", "Noah Fischer", false},
    {"+14155550111", "Chloe Martin", true},
    {"+14155550112", "Jonas Weber", false},
};
// Waiting, but with the newest message two to three days old, so only the three-day window lists
// them.
const QStringList kWaitingForThreeDays = {"+14155550106", "+14155550108"};
// Answered, in a group chat only, a "chat" handle, or waiting for almost a week.
const QStringList kNeverListed = {"+14155550113", "mia.chatterjee@example.com", "+14155550114"};
// Passed by the reader, then left out by the grouping: no card, or a tapback is newest.
const QStringList kDroppedByTheGrouping = {"+14155550177", "+14155550115"};

// The senders of a large history: "+1", an area other than the demo's 415, "555", four digits.
bool isGenerated(const QString& sender) {
    // "+12125551234" is 12 characters long, has "555" at positions 5 to 7 and an area other than
    // 415, so it counts as generated; every demo phone handle starts with +1415 and is excluded.
    return sender.size() == 12 && sender.startsWith(QStringLiteral("+1")) && sender.mid(5, 3) == "555" &&
           !sender.startsWith(QStringLiteral("+1415"));
}

QList<MessageGroup> generatedGroups(const QList<MessageGroup>& groups) {
    QList<MessageGroup> result;
    for (const MessageGroup& group : groups)
        if (isGenerated(group.sender))
            result.append(group);
    return result;
}

} // namespace

class DemoHomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Cleared so that no value for this variable from the surrounding environment reaches the
    // tests.
    void initTestCase() { qunsetenv("VELK_CONTACTS_DIR"); }

    void theReaderFindsTheWaitingConversationsOnly() {
        TestSupport::ScopedHome home;
        QCOMPARE(generate({home.path()}), 0);
        MessagesExtractor reader(home.filePath(QStringLiteral("Library/Messages/chat.db")));

        const QList<Message> messages = reader.fetchReadUnreplied(3);
        // The raw read must hold both waiting tables plus the senders the grouping drops, and
        // nothing from kNeverListed.
        QSet<QString> expected(kWaitingForThreeDays.begin(), kWaitingForThreeDays.end());
        for (const Expected& waiting : kWaitingWithinTwoDays)
            expected.insert(waiting.handle);
        for (const QString& handle : kDroppedByTheGrouping)
            expected.insert(handle);
        QCOMPARE(senders(messages), expected);
        for (const Message& message : messages) {
            // The demo writes a sender whose handle holds "chat", and none of its rows may be
            // read.
            QVERIFY2(!message.chatIdentifier.contains(QStringLiteral("chat")),
                     qPrintable(message.chatIdentifier));
            QVERIFY(!message.isSent);
            QVERIFY(!message.attributedBody.isEmpty());
        }
        // The tapback is read as one of the waiting messages; the grouping trims it.
        QVERIFY(std::any_of(messages.begin(), messages.end(), [](const Message& message) {
            // The row of type 2000 from +14155550104 is the tapback that the demo places among the
            // waiting messages.
            return message.sender == QStringLiteral("+14155550104") && message.associatedMessageType == 2000;
        }));
    }

    void theListShowsTheSendersWaitingForTwoDays() {
        TestSupport::ScopedHome home;
        QCOMPARE(generate({home.path()}), 0);
        const QString database = home.filePath(QStringLiteral("Library/Messages/chat.db"));
        Dependencies::Override<MessagesFetcherKey> reader(
            MessagesExtractor::fetcher(std::make_shared<MessagesExtractor>(database)));
        MessageGroupsFetcher fetcher(QStringLiteral("~/Library/Messages/"), 0.05);
        // A two-day window must give exactly the ten senders of the table, each with a card, and a
        // photo only where the table says so.
        fetcher.setDaysToFetch(2);
        TestSupport::await(fetcher.fetchMessageGroups());
        const QList<MessageGroup> groups = fetcher.messageGroups();

        QCOMPARE(groups.size(), kWaitingWithinTwoDays.size());
        for (const Expected& waiting : kWaitingWithinTwoDays) {
            const MessageGroup* group = groupOf(groups, waiting.handle);
            QVERIFY2(group, qPrintable(waiting.handle));
            QVERIFY(group->contact);
            QCOMPARE(group->contact->name, waiting.name);
            QCOMPARE(group->contact->image.has_value(), waiting.photo);
            if (waiting.photo)
                QVERIFY(!group->contact->image->isNull());
        }
        // groupOf is dereferenced directly because the loop above has already verified that these
        // handles have groups.
        QCOMPARE(
            texts(*groupOf(groups, "+14155550102")),
            (QStringList{"Hey! Quick question about the camping trip", "Do you still have that big tent?",
                         "We'd need it by Friday if that works for you"}));
        // Only what came after the tapback waits.
        QCOMPARE(texts(*groupOf(groups, "+14155550104")),
                 QStringList{"Could you grab a bag of ice on the way too?"});

        // Widening to three days on the same fetcher must add exactly the two later senders and
        // nothing from the lists that never show.
        fetcher.setDaysToFetch(3);
        TestSupport::await(fetcher.fetchMessageGroups());
        QCOMPARE(fetcher.messageGroups().size(), kWaitingWithinTwoDays.size() + kWaitingForThreeDays.size());
        for (const QString& handle : kWaitingForThreeDays)
            QVERIFY2(groupOf(fetcher.messageGroups(), handle), qPrintable(handle));
        // The two lists are joined so that one loop checks both.
        for (const QString& handle : kNeverListed + kDroppedByTheGrouping)
            QVERIFY2(!groupOf(fetcher.messageGroups(), handle), qPrintable(handle));
    }

    void grantsAreGivenUnlessLeftOut_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<FullDiskAccessStatus>("fullDiskAccess");
        QTest::addColumn<Contacts::AuthorizationStatus>("contacts");
        // With --no-grants both checks give notDetermined, the state in which the permission
        // screen shows.
        QTest::newRow("granted") << QStringList{} << FullDiskAccessStatus::authorized
                                 << Contacts::AuthorizationStatus::authorized;
        QTest::newRow("no grants") << QStringList{"--no-grants"} << FullDiskAccessStatus::notDetermined
                                   << Contacts::AuthorizationStatus::notDetermined;
    }
    void grantsAreGivenUnlessLeftOut() {
        QFETCH(QStringList, options);
        QFETCH(FullDiskAccessStatus, fullDiskAccess);
        QFETCH(Contacts::AuthorizationStatus, contacts);
        TestSupport::ScopedHome home;
        QCOMPARE(generate(QStringList{home.path()} + options), 0);
        // The database is written either way; only the grant files and the address book differ.
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("Library/Messages/chat.db"))));
        QCOMPARE(probeHome(), fullDiskAccess);
        QCOMPARE(Contacts::ContactStore::authorizationStatus(), contacts);

        // Written again the other way round, the same folder follows the new choice.
        const bool granted = fullDiskAccess == FullDiskAccessStatus::authorized;
        // Running again into the same folder with the opposite choice is allowed by the marker,
        // and the grant files must be added or removed to match.
        QCOMPARE(generate(granted ? QStringList{home.path(), "--no-grants"} : QStringList{home.path()}), 0);
        QCOMPARE(probeHome(),
                 granted ? FullDiskAccessStatus::notDetermined : FullDiskAccessStatus::authorized);
        QCOMPARE(Contacts::ContactStore::authorizationStatus(),
                 granted ? Contacts::AuthorizationStatus::notDetermined
                         : Contacts::AuthorizationStatus::authorized);
    }

    void aLargeHistoryWaitsAsAsked_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("messages");
        QTest::addColumn<int>("chats");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("waitingMessages");
        QTest::addColumn<int>("photos");
        QTest::addColumn<QSize>("photoSize");
        QTest::newRow("every number given")
            << QStringList{"--messages",         "900", "--chats",  "30", "--waiting",    "6",
                           "--waiting-messages", "15",  "--photos", "2",  "--photo-size", "320x240"}
            << 900 << 30 << 6 << 15 << 2 << QSize(320, 240);
        // A conversation per hundred messages, one in six waiting with three messages each.
        QTest::newRow("defaults") << QStringList{"--messages", "1200", "--photo-size", "64x48"} << 1200 << 12
                                  << 2 << 6 << 0 << QSize(64, 48);
        // Without messages, each waiting conversation holds the user's message and the waiting ones.
        QTest::newRow("photos alone") << QStringList{"--photos", "3", "--photo-size", "50x80"} << 12 << 3 << 3
                                      << 9 << 3 << QSize(50, 80);
    }
    void aLargeHistoryWaitsAsAsked() {
        QFETCH(QStringList, options);
        QFETCH(int, messages);
        QFETCH(int, chats);
        QFETCH(int, waiting);
        QFETCH(int, waitingMessages);
        QFETCH(int, photos);
        QFETCH(QSize, photoSize);
        TestSupport::ScopedHome home;
        QCOMPARE(generate(QStringList{home.path()} + options), 0);
        const QString database = home.filePath(QStringLiteral("Library/Messages/chat.db"));
        { // The readers are closed before the file is written again.
            MessagesExtractor reader(database);

            QList<Message> all = reader.fetchAll();
            // Drops the demo's own rows so that only generated senders are counted.
            all.removeIf([](const Message& message) { return !isGenerated(message.sender); });
            QCOMPARE(all.size(), messages);
            QCOMPARE(senders(all).size(), chats);

            // The waiting ones within two days, none of the others within three; the demo's people stay.
            Dependencies::Override<MessagesFetcherKey> fetcherReader(
                MessagesExtractor::fetcher(std::make_shared<MessagesExtractor>(database)));
            MessageGroupsFetcher fetcher(QStringLiteral("~/Library/Messages/"), 0.05);
            // The same counts must hold at both widths: generated waiting messages fall within two
            // days and the others end over a week ago or with an answer, so three days adds only
            // the demo's two.
            for (const int days : {2, 3}) {
                fetcher.setDaysToFetch(days);
                TestSupport::await(fetcher.fetchMessageGroups());
                const QList<MessageGroup> groups = generatedGroups(fetcher.messageGroups());
                QCOMPARE(groups.size(), waiting);
                QCOMPARE(fetcher.messageGroups().size(), waiting + kWaitingWithinTwoDays.size() +
                                                             (days > 2 ? kWaitingForThreeDays.size() : 0));
                int waitingCount = 0, withPhoto = 0;
                for (const MessageGroup& group : groups) {
                    waitingCount += int(group.messages.size());
                    QVERIFY(group.contact);
                    QVERIFY(!group.contact->name.isEmpty());
                    if (group.contact->image) {
                        ++withPhoto;
                        // Read at the size it is drawn at, from a photo of the size asked for.
                        QCOMPARE(group.contact->image->size(),
                                 ContactPicture::coveringSize(photoSize, fetcher.pictures().side()));
                    }
                }
                // Summed over all generated groups, the waiting messages must match exactly, for
                // example 15 across six senders in the first row.
                QCOMPARE(waitingCount, waitingMessages);
                QCOMPARE(withPhoto, photos);
            }
        }

        // Written again without the large history, the folder holds the demo alone.
        QCOMPARE(generate({home.path()}), 0);
        // The generated cards live in their own subfolder, which the plain run removes.
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral(".local/share/contacts/generated"))));
        QList<Message> again = MessagesExtractor(database).fetchAll();
        QVERIFY(std::none_of(again.begin(), again.end(),
                             [](const Message& message) { return isGenerated(message.sender); }));
    }

    // The rows cover both ways of refusing in main: malformed numbers, sizes or options caught
    // while parsing, and numbers that completed rejects together.
    void refusesALargeHistoryThatCannotBe_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("negative") << QStringList{"--messages", "-5"};
        QTest::newRow("not a number") << QStringList{"--chats", "many"};
        QTest::newRow("size without height") << QStringList{"--photos", "1", "--photo-size", "640"};
        QTest::newRow("empty photo") << QStringList{"--photos", "1", "--photo-size", "0x480"};
        QTest::newRow("more photos than waiting senders") << QStringList{"--waiting", "2", "--photos", "3"};
        QTest::newRow("more waiting senders than conversations")
            << QStringList{"--chats", "2", "--waiting", "3"};
        QTest::newRow("fewer waiting messages than senders")
            << QStringList{"--waiting", "4", "--waiting-messages", "3"};
        // One more than LargeHistory::maximumChats.
        QTest::newRow("too many conversations") << QStringList{"--chats", "100001"};
        QTest::newRow("unknown option") << QStringList{"--mesages", "10"};
    }
    void refusesALargeHistoryThatCannotBe() {
        QFETCH(QStringList, options);
        TestSupport::ScopedHome home;
        QCOMPARE(generate(QStringList{home.path()} + options), 2);
        // Refused input must leave the home untouched, with not even the Library folder created.
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Library"))));
    }

    void leavesOtherFoldersAlone() {
        TestSupport::ScopedHome home;
        QFile notes(home.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("mine");
        notes.close();

        // The file has no marker beside it, so the folder is refused with exit 1; the demo is not
        // written and the user's file stays.
        QCOMPARE(generate({home.path()}), 1);
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Library"))));
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("notes.txt"))));
        // No folder, or two folders, is misuse and exits 2.
        QCOMPARE(generate({}), 2);
        QCOMPARE(generate({home.path(), home.path()}), 2);
    }
};

VELK_TEST_MAIN(DemoHomeTest)
#include "tst_demohome.moc"
